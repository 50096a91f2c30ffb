// line_escape.h: any text as one line of printable bytes, for the files of ours that keep a
// caller's text (amw_notify's state, the judged recordings).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace amw {

// '\' and every control byte as an escape ("\\", "\x1f"), so that the text is one line of
// printable bytes; a field among others has its spaces escaped too.
std::string line_escaped(std::string_view text, bool field = false);

// The text of line_escaped's; nothing when an escape is broken (a damaged file).
[[nodiscard]] std::optional<std::string> line_unescaped(std::string_view text);

// True when every escape of the text is whole, as line_unescaped would find it: the check of a
// text kept escaped, without making its bytes.
[[nodiscard]] bool escapes_whole(std::string_view text);

// The same, appended to out; false when an escape is broken (out then holds part of it).
[[nodiscard]] bool append_unescaped(std::string& out, std::string_view text);

}  // namespace amw

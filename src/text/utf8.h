// utf8.h: strict UTF-8 decoding of what a form sends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace amw {

// The characters of a UTF-8 text; nothing when it is not well-formed UTF-8: a sequence cut
// short, a stray continuation byte, an overlong form (say C0 AF for '/'), a surrogate
// (U+D800 to U+DFFF) or a value beyond U+10FFFF. Such forms are refused, never repaired:
// an overlong form is the classic way to slip a character past a check.
std::optional<std::u32string> decode_utf8(std::string_view text);

// Text from a program of ours made safe to keep and show, never refused: each byte that does
// not begin a well-formed sequence becomes U+FFFD, a tab a space, every other control character
// (C0, DEL, C1) but the line end is dropped, and it is cut before the character that would take
// it past limit bytes.
std::string repaired_utf8(std::string_view text, size_t limit);

}  // namespace amw

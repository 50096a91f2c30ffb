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

// The characters of a UTF-8 text, written into characters (whose room is reused), never
// refused: each byte that does not begin a well-formed sequence as U+FFFD.
void decode_utf8_leniently(std::string_view text, std::u32string& characters);

// Appends the character's UTF-8 form (a surrogate or a value beyond U+10FFFF as U+FFFD).
void append_utf8(std::string& to, char32_t character);

}  // namespace amw

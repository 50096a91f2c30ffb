// case_fold.h: upper and lower case made one for a search in Unicode text.
//
// The letters folded are those of German and the other languages of Western and Central
// Europe: A to Z, the Latin-1 letters (Ä to ä, É to é ...) and Latin Extended-A (Č to č, Ł to
// ł ...). Each upper-case letter becomes its lower-case one; ß and every other character stay
// as they are, and no letter loses its accent: "a" does not find "ä".
#pragma once

#include <string>
#include <string_view>

namespace amw {

// The lower-case letter of an upper-case one; any other character as it is.
[[nodiscard]] char32_t folded_case(char32_t character);

// The characters of a UTF-8 text with their case folded, written into folded (whose room is
// reused); a byte that begins no well-formed sequence counts as U+FFFD.
void fold_utf8_case(std::string_view text, std::u32string& folded);

}  // namespace amw

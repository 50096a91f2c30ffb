// code_page.h: the code page of the answering machine's files, and its way to Unicode and back.
//
// The answering machine writes its files in the PC code page: 437, or 850 where the owner
// says so with amw_code_page=850 in ansamatweb.cfg. Both agree with ASCII below 0x80; each
// gives the bytes 0x80 to 0xFF characters of its own. Pages show those bytes as character
// references, and what a form sends (UTF-8) is turned into them before it is compared or
// stored, so the files keep the machine's bytes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace amw {

struct code_page {
  std::string_view number;               // "437" or "850"
  std::array<char32_t, 128> upper_half;  // the Unicode character of each byte from 0x80 on
};

extern const code_page code_page_437;
extern const code_page code_page_850;

// The code page amw_code_page names: 850 for "850", 437 for anything else.
const code_page& code_page_named(std::string_view number);

// The Unicode character a byte of the code page stands for.
char32_t unicode_of(const code_page& page, unsigned char byte);

// The byte that stands for a Unicode character; nothing when the code page lacks it.
[[nodiscard]] std::optional<unsigned char> byte_of(const code_page& page, char32_t character);

// The characters in the code page's bytes; nothing when one of them is not in it.
[[nodiscard]] std::optional<std::string> to_code_page(const code_page& page,
                                                      std::u32string_view text);

}  // namespace amw

// code_page.cpp: code pages 437 and 850, and the ways between their bytes and Unicode.
#include "text/code_page.h"

#include <algorithm>

#include "text/code_page_tables.h"

namespace amw {

const code_page code_page_437 = {"437", code_page_437_upper};
const code_page code_page_850 = {"850", code_page_850_upper};

const code_page& code_page_named(std::string_view number) {
  return number == code_page_850.number ? code_page_850 : code_page_437;
}

char32_t unicode_of(const code_page& page, unsigned char byte) {
  return byte < 0x80 ? byte : page.upper_half[byte - 0x80];
}

// A search of 128 characters: a form value is at most a few hundred of them.
std::optional<unsigned char> byte_of(const code_page& page, char32_t character) {
  if (character < 0x80) return static_cast<unsigned char>(character);
  auto found = std::find(page.upper_half.begin(), page.upper_half.end(), character);
  if (found == page.upper_half.end()) return std::nullopt;
  return static_cast<unsigned char>(0x80 + (found - page.upper_half.begin()));
}

std::optional<std::string> to_code_page(const code_page& page, std::u32string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (char32_t character : text) {
    std::optional<unsigned char> byte = byte_of(page, character);
    if (!byte) return std::nullopt;
    bytes.push_back(static_cast<char>(*byte));
  }
  return bytes;
}

}  // namespace amw

// form_value_fuzzer.cpp: UTF-8 decoding and the turn of a form value into the code page.
//
// A decoded text is exactly the one its characters encode (so no overlong form, surrogate or
// cut sequence gets through), and a value taken into a code page holds only bytes that stand
// for the characters sent, within its room.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "text/code_page.h"
#include "text/utf8.h"
#include "web/form_value.h"

namespace {

// The shortest UTF-8 form of a character: what a well-formed text must be made of.
std::string encoded(char32_t c) {
  auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (c < 0x80) return {byte(c)};
  if (c < 0x800) return {byte(0xc0 | (c >> 6)), byte(0x80 | (c & 0x3f))};
  if (c < 0x10000)
    return {byte(0xe0 | (c >> 12)), byte(0x80 | ((c >> 6) & 0x3f)), byte(0x80 | (c & 0x3f))};
  return {byte(0xf0 | (c >> 18)), byte(0x80 | ((c >> 12) & 0x3f)), byte(0x80 | ((c >> 6) & 0x3f)),
          byte(0x80 | (c & 0x3f))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using amw::fuzz::require;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (std::optional<std::u32string> characters = amw::decode_utf8(text)) {
    std::string again;
    for (char32_t c : *characters) {
      require(c <= 0x10ffff && (c < 0xd800 || c > 0xdfff), "a decoded character is a scalar");
      again += encoded(c);
    }
    require(again == text, "a decoded text is the shortest encoding of its characters");
  }
  for (const amw::code_page* page : {&amw::code_page_437, &amw::code_page_850}) {
    amw::form_value value = amw::decode_form_value(text, *page, 40);
    if (value.fault != amw::form_fault::none) {
      require(value.text.empty(), "a refused value holds nothing");
      continue;
    }
    require(value.text.size() <= 40, "a value fits its room");
    for (char byte : value.text) {
      auto b = static_cast<unsigned char>(byte);
      require(amw::byte_of(*page, amw::unicode_of(*page, b)) == b, "every byte maps back");
    }
  }
  return 0;
}

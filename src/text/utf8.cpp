// utf8.cpp: strict UTF-8 decoding.
#include "text/utf8.h"

namespace amw {

namespace {

struct sequence_form {
  size_t length;       // bytes in the sequence, the lead byte included
  char32_t lead_bits;  // the value bits of the lead byte
  char32_t smallest;   // the smallest character that needs this length
};

// What a lead byte begins; a length of 0 for a byte that cannot lead (a continuation byte,
// or F8 and above).
sequence_form form_of(unsigned char lead) {
  if (lead < 0x80) return {1, lead, 0};
  if ((lead & 0xe0) == 0xc0) return {2, lead & 0x1fu, 0x80};
  if ((lead & 0xf0) == 0xe0) return {3, lead & 0x0fu, 0x800};
  if ((lead & 0xf8) == 0xf0) return {4, lead & 0x07u, 0x10000};
  return {0, 0, 0};
}

bool is_continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

bool is_surrogate(char32_t character) { return character >= 0xd800 && character <= 0xdfff; }

}  // namespace

std::optional<std::u32string> decode_utf8(std::string_view text) {
  std::u32string characters;
  characters.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    sequence_form form = form_of(static_cast<unsigned char>(text[at]));
    if (form.length == 0 || text.size() - at < form.length) return std::nullopt;
    char32_t character = form.lead_bits;
    for (size_t i = 1; i < form.length; ++i) {
      unsigned char byte = static_cast<unsigned char>(text[at + i]);
      if (!is_continuation(byte)) return std::nullopt;
      character = (character << 6) | (byte & 0x3fu);
    }
    if (character < form.smallest || character > 0x10ffff || is_surrogate(character))
      return std::nullopt;
    characters.push_back(character);
    at += form.length;
  }
  return characters;
}

}  // namespace amw

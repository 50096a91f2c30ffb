// utf8.cpp: strict UTF-8 decoding.
#include "text/utf8.h"

#include <algorithm>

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

// The character that begins at text[at] and the bytes it takes; nothing for a byte that does
// not begin a well-formed sequence.
std::optional<char32_t> next_character(std::string_view text, size_t at, size_t& length) {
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
  length = form.length;
  return character;
}

bool is_control(char32_t character) {
  return character < 0x20 || character == 0x7f || (character >= 0x80 && character < 0xa0);
}

}  // namespace

std::optional<std::u32string> decode_utf8(std::string_view text) {
  std::u32string characters;
  characters.reserve(text.size());
  for (size_t at = 0, length = 0; at < text.size(); at += length) {
    std::optional<char32_t> character = next_character(text, at, length);
    if (!character) return std::nullopt;
    characters.push_back(*character);
  }
  return characters;
}

std::string repaired_utf8(std::string_view text, size_t limit) {
  constexpr std::string_view replacement = "\xef\xbf\xbd";  // U+FFFD
  std::string repaired;
  repaired.reserve(std::min(text.size(), limit));
  for (size_t at = 0, length = 1; at < text.size(); at += length) {
    std::optional<char32_t> character = next_character(text, at, length);
    std::string_view piece = character ? text.substr(at, length) : replacement;
    if (!character)
      length = 1;
    else if (*character == '\t')
      piece = " ";
    else if (*character != '\n' && is_control(*character))
      continue;
    if (repaired.size() + piece.size() > limit) break;
    repaired.append(piece);
  }
  return repaired;
}

void decode_utf8_leniently(std::string_view text, std::u32string& characters) {
  characters.clear();
  for (size_t at = 0, length = 1; at < text.size(); at += length) {
    std::optional<char32_t> character = next_character(text, at, length);
    if (!character) length = 1;
    characters.push_back(character.value_or(0xfffd));
  }
}

void append_utf8(std::string& to, char32_t character) {
  if (character > 0x10ffff || is_surrogate(character)) character = 0xfffd;
  if (character < 0x80) {
    to.push_back(static_cast<char>(character));
    return;
  }
  char bytes[4];
  size_t length = character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
  for (size_t i = length - 1; i > 0; --i, character >>= 6)
    bytes[i] = static_cast<char>(0x80 | (character & 0x3f));
  constexpr unsigned char lead_marks[] = {0, 0, 0xc0, 0xe0, 0xf0};
  bytes[0] = static_cast<char>(lead_marks[length] | character);
  to.append(bytes, length);
}

}  // namespace amw

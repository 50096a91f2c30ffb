// html.cpp: escaping, URL encoding and the code page letter conversion.
#include "text/html.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/byte_blocks.h"
#include "text/code_page_tables.h"
#include "text/text.h"
#include "text/utf8.h"

namespace amw {

namespace {

// What each byte is written as: its entity, or nothing for a byte that stands as it is. One
// look-up per byte, in a table of flags small enough that the scan over plain bytes stays
// fast: searching each value for the special characters one by one cost more than all the
// rest of a long page.
struct entity_table {
  std::array<bool, 256> replaced{};
  std::array<std::string_view, 256> entity{};
  // No byte below 0x80 is replaced but markup (& < > " '): text can be scanned by blocks.
  bool markup_and_upper_only = true;

  static constexpr bool is_markup(unsigned char byte) {
    return byte == '&' || byte == '<' || byte == '>' || byte == '"' || byte == '\'';
  }
  constexpr void set(unsigned char byte, std::string_view text) {
    replaced[byte] = true;
    entity[byte] = text;
    if (byte < 0x80 && !is_markup(byte)) markup_and_upper_only = false;
  }
  constexpr entity_table with(unsigned char byte, std::string_view text) const {
    entity_table table = *this;
    table.set(byte, text);
    return table;
  }
};

constexpr entity_table markup_entities = entity_table{}
                                             .with('&', "&amp;")
                                             .with('<', "&lt;")
                                             .with('>', "&gt;")
                                             .with('"', "&quot;")
                                             .with('\'', "&#39;");

// The German letters of code page 437/850, which the pages have always written as named
// entities.
constexpr entity_table with_letters(const entity_table& table) {
  return table.with(0x84, "&auml;")
      .with(0x94, "&ouml;")
      .with(0x81, "&uuml;")
      .with(0x8e, "&Auml;")
      .with(0x99, "&Ouml;")
      .with(0x9a, "&Uuml;")
      .with(0xe1, "&szlig;");
}

// The longest entity of a value's byte ("&#9632;" and "&quot;" have fewer).
constexpr size_t max_entity_size = 8;

// The numeric references of a code page's upper half, "&#N;" for each byte's character.
struct upper_references {
  std::array<std::array<char, 12>, 128> text{};
  std::array<size_t, 128> length{};
};

constexpr upper_references references_of(const std::array<char32_t, 128>& upper_half) {
  upper_references references;
  for (size_t index = 0; index < upper_half.size(); ++index) {
    char digits[10] = {};
    size_t count = 0;
    for (uint32_t value = upper_half[index]; count == 0 || value != 0; value /= 10)
      digits[count++] = static_cast<char>('0' + value % 10);
    std::array<char, 12>& text = references.text[index];
    size_t length = 0;
    text[length++] = '&';
    text[length++] = '#';
    while (count > 0) text[length++] = digits[--count];
    text[length++] = ';';
    references.length[index] = length;
  }
  return references;
}

// What a page writes for the text of one code page: markup escaped and every byte of 0x80
// and above as the numeric reference of its character, so that pages stay plain ASCII and
// show the machine's text whatever charset the browser assumes.
constexpr entity_table text_entities(const upper_references& references) {
  entity_table table = markup_entities;
  for (size_t index = 0; index < references.text.size(); ++index)
    table.set(static_cast<unsigned char>(0x80 + index),
              std::string_view(references.text[index].data(), references.length[index]));
  return table;
}

// The tables of both code pages are made by the compiler and kept among the program's
// constants: a program that writes no value reads none of their pages, and none is built at
// a start.
constexpr upper_references references_437 = references_of(code_page_437_upper);
constexpr upper_references references_850 = references_of(code_page_850_upper);

}  // namespace

struct code_page_entities {
  entity_table text;     // a value: markup and numeric references
  entity_table machine;  // the same with the seven letters as named entities
  // text's entities in blocks of eight bytes (none is longer), so that one is copied with one
  // fixed move; 0 for a byte that stands as it is.
  std::array<std::array<char, max_entity_size>, 256> padded_text{};
  std::array<unsigned char, 256> padded_size{};
};

namespace {

constexpr code_page_entities entities_of(const upper_references& references) {
  code_page_entities entities{text_entities(references), with_letters(text_entities(references))};
  for (size_t byte = 0; byte < 256; ++byte) {
    const std::string_view entity = entities.text.entity[byte];
    for (size_t i = 0; i < entity.size(); ++i) entities.padded_text[byte][i] = entity[i];
    entities.padded_size[byte] = static_cast<unsigned char>(entity.size());
  }
  return entities;
}

constexpr code_page_entities entities_437 = entities_of(references_437);
constexpr code_page_entities entities_850 = entities_of(references_850);

const code_page_entities& entities_for(const code_page& page) {
  return &page == &code_page_850 ? entities_850 : entities_437;
}

// A query string value keeps letters, digits and -._~; every other byte becomes %XX.
constexpr auto percent_codes = [] {
  constexpr char hex[] = "0123456789ABCDEF";
  std::array<std::array<char, 3>, 256> codes{};
  for (size_t byte = 0; byte < 256; ++byte) codes[byte] = {'%', hex[byte >> 4], hex[byte & 15]};
  return codes;
}();

constexpr entity_table url_codes = [] {
  entity_table table{};
  for (size_t byte = 0; byte < 256; ++byte) {
    bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                 (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                 byte == '~';
    if (!plain)
      table = table.with(static_cast<unsigned char>(byte),
                         std::string_view(percent_codes[byte].data(), 3));
  }
  return table;
}();

// The first byte from at on that the table replaces, or end. Most text holds none, so it is
// looked at in blocks of eight, whose look-ups do not wait for each other.
const unsigned char* next_replaced(const unsigned char* at, const unsigned char* end,
                                   const entity_table& table) {
  constexpr size_t block = 8;
  for (; static_cast<size_t>(end - at) >= block; at += block) {
    bool any = false;
    for (size_t i = 0; i < block; ++i) any |= table.replaced[at[i]];
    if (any) break;
  }
  while (at != end && !table.replaced[*at]) ++at;
  return at;
}

// Hands the value, with every byte that has an entity in the table replaced by it, to put
// (a text's append, a writer's raw) piece by piece; runs of other bytes go whole.
template <typename Put>
void put_replaced(Put put, std::string_view value, const entity_table& table) {
  const unsigned char* run = reinterpret_cast<const unsigned char*>(value.data());
  const unsigned char* end = run + value.size();
  for (const unsigned char* at = run;; ++at) {
    at = next_replaced(at, end, table);
    put(std::string_view(reinterpret_cast<const char*>(run), static_cast<size_t>(at - run)));
    if (at == end) return;
    put(table.entity[*at]);
    run = at + 1;
  }
}

// The same for a table that replaces no byte below 0x80 but markup: each block of sixteen
// bytes is asked at once whether it holds markup or an upper byte, and only a block that
// does is looked at byte by byte; the last bytes are asked as the block that ends the value.
template <typename Put>
void put_markup_replaced(Put put, std::string_view value, const entity_table& table) {
  const unsigned char* begin = reinterpret_cast<const unsigned char*>(value.data());
  const unsigned char* end = begin + value.size();
  const unsigned char* run = begin;
  auto replace_between = [&](const unsigned char* from, const unsigned char* to) {
    for (const unsigned char* at = from; at != to; ++at) {
      if (!table.replaced[*at]) continue;
      put(std::string_view(reinterpret_cast<const char*>(run), static_cast<size_t>(at - run)));
      put(table.entity[*at]);
      run = at + 1;
    }
  };
  auto markup_or_upper = [](const unsigned char* at) {
    byte_block block;
    std::memcpy(&block, at, sizeof block);
    return first_lane((block >= 0x80) | (block == '&') | (block == '<') | (block == '>') |
                      (block == '"') | (block == '\'')) < byte_block_size;
  };
  const unsigned char* at = begin;
  for (; static_cast<size_t>(end - at) >= byte_block_size; at += byte_block_size)
    if (markup_or_upper(at)) replace_between(at, at + byte_block_size);
  if (at != end && (value.size() < byte_block_size || markup_or_upper(end - byte_block_size)))
    replace_between(at, end);
  put(std::string_view(reinterpret_cast<const char*>(run), static_cast<size_t>(end - run)));
}

template <typename Put>
void put_escaped(Put put, std::string_view value, const entity_table& table) {
  if (table.markup_and_upper_only)
    put_markup_replaced(put, value, table);
  else
    put_replaced(put, value, table);
}

void append_replaced(std::string& to, std::string_view value, const entity_table& table) {
  put_escaped([&to](std::string_view piece) { to.append(piece); }, value, table);
}

// Escaping never cuts: the 255-character cut applies to the value, before it is escaped, so
// no entity, link or closing tag is ever cut off. Lines with escaped values are written whole.
void append_escaped(std::string& to, std::string_view value, const entity_table& entities) {
  append_replaced(to, cut_text(value), entities);
}

std::string escaped(std::string_view value, const entity_table& entities) {
  std::string text;
  text.reserve(value.size());
  append_escaped(text, value, entities);
  return text;
}

// The bytes of a block that html_text may replace, lane i as bit i: markup, the upper bytes
// and the control bytes (among them CR and LF, where a line ends). One signed comparison
// finds the upper and the control bytes, which are below 0x20 as signed bytes; " & ' < > are
// 0x22, 0x26 and 0x27, 0x3C and 0x3E, so that each of the two pairs is one comparison once a
// bit is set.
unsigned replaced_lanes(const unsigned char* at) {
  byte_block block;
  std::memcpy(&block, at, sizeof block);
  const byte_mask found = (reinterpret_cast<byte_mask>(block) < 0x20) | (block == '"') |
                          ((block | 0x01) == '\'') | ((block | 0x02) == '>');
  return lane_bits(found);
}

// One block of escape_in_place from from, of which the bytes to end count, made at out; false
// at a line mark, where from stops.
template <bool line_marks>
inline bool escape_block(char*& out, const unsigned char*& from, const unsigned char* end,
                         bool last, const code_page_entities& entities) {
  std::memcpy(out, from, byte_block_size);
  unsigned lanes = replaced_lanes(from);
  size_t counted = byte_block_size;
  if (last) {
    counted = static_cast<size_t>(end - from);
    lanes &= (1u << counted) - 1;
  }
  if (lanes == 0) {
    out += counted;
    from += counted;
    return true;
  }
  const size_t lane = static_cast<size_t>(std::countr_zero(lanes));
  out += lane;
  from += lane;
  if (*from < 0x20) {
    // A control byte stands as it is (copied already); a line ends at CR or LF.
    if (line_marks && (*from == '\n' || *from == '\r')) return false;
    ++out;
    ++from;
    return true;
  }
  std::memcpy(out, entities.padded_text[*from].data(), max_entity_size);
  out += entities.padded_size[*from];
  ++from;
  return true;
}

// html_text's bytes of [at, limit) made at to, which has room for every byte as the longest
// entity and sixteen bytes more; with line_marks they end before a CR or LF. The bytes up to
// readable (at least limit) may be read. Returns where the bytes stopped and how many were
// made. Sixteen bytes at a time are copied as they are and then asked whether they hold a
// byte to replace: the copy stands when they do not, and else up to the first such byte,
// which its entity follows. Bytes past readable are not read: the last block is then one of
// its own, filled up with zero bytes.
template <bool line_marks>
const unsigned char* escape_in_place(char* to, const unsigned char* at, const unsigned char* limit,
                                     const unsigned char* readable,
                                     const code_page_entities& entities, size_t& made) {
  char* out = to;
  auto step = [&](const unsigned char*& from, const unsigned char* end, bool last) {
    return escape_block<line_marks>(out, from, end, last, entities);
  };
  // Blocks from from to end, of which the last may be read past end, up to sixteen bytes.
  auto escape = [&](const unsigned char*& from, const unsigned char* end) {
    while (static_cast<size_t>(end - from) >= byte_block_size)
      if (!step(from, end, false)) return false;
    while (from < end)
      if (!step(from, end, true)) return false;
    return true;
  };
  if (static_cast<size_t>(readable - at) >= byte_block_size) {
    // Every block that begins before limit can be read whole, except near readable's end.
    const unsigned char* whole_blocks = readable - byte_block_size + 1;
    if (!escape(at, std::min(limit, whole_blocks)) || at == limit) {
      made = static_cast<size_t>(out - to);
      return at;
    }
  }
  unsigned char padded[2 * byte_block_size] = {};
  const size_t rest = static_cast<size_t>(limit - at);
  std::memcpy(padded, at, rest);
  const unsigned char* from = padded;
  escape(from, padded + rest);
  made = static_cast<size_t>(out - to);
  return at + (from - padded);
}

}  // namespace

void append_html_text(std::string& to, std::string_view value, const code_page& page) {
  append_escaped(to, value, entities_for(page).text);
}

void write_html_text(line_writer& out, std::string_view value, const code_page& page) {
  value = cut_text(value);
  const auto* at = reinterpret_cast<const unsigned char*>(value.data());
  char* room = out.room(value.size() * max_entity_size + byte_block_size);
  size_t made = 0;
  escape_in_place<false>(room, at, at + value.size(), at + value.size(), entities_for(page), made);
  out.made(made);
}

html_line_escaper::html_line_escaper(const code_page& page) : entities_(entities_for(page)) {}

const char* html_line_escaper::escape(char* to, const char* at, const char* end,
                                      size_t& made) const {
  const auto* from = reinterpret_cast<const unsigned char*>(at);
  const auto* readable = reinterpret_cast<const unsigned char*>(end);
  const unsigned char* limit = from + std::min(static_cast<size_t>(end - at), max_text_length);
  return reinterpret_cast<const char*>(
      escape_in_place<true>(to, from, limit, readable, entities_, made));
}

std::string html_text(std::string_view value, const code_page& page) {
  return escaped(value, entities_for(page).text);
}

std::string answer_line_text(std::string_view text) {
  std::string printable;
  append_printable(printable, text);
  return html_text(printable, code_page_named(""));
}

void append_utf8_html(std::string& to, std::string_view text, std::string_view line_break) {
  std::u32string characters;
  decode_utf8_leniently(text, characters);
  for (char32_t c : characters) {
    if (c == '\n') {
      to.append(line_break);
    } else if (c == '\t') {
      to.push_back(' ');
    } else if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) {
      continue;
    } else if (c >= 0x80) {
      to.append("&#").append(std::to_string(static_cast<unsigned long>(c))).push_back(';');
    } else if (markup_entities.replaced[c]) {
      to.append(markup_entities.entity[c]);
    } else {
      to.push_back(static_cast<char>(c));
    }
  }
}

std::string url_arg(std::string_view value) {
  std::string encoded;
  append_url_arg(encoded, value);
  return encoded;
}

void append_url_arg(std::string& encoded, std::string_view value) {
  append_escaped(encoded, value, url_codes);
}

void append_machine_text(std::string& to, std::string_view value, const code_page& page) {
  append_escaped(to, value, entities_for(page).machine);
}

std::string machine_text(std::string_view value, const code_page& page) {
  return escaped(value, entities_for(page).machine);
}

}  // namespace amw

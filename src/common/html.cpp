// html.cpp: escaping, URL encoding and the code page letter conversion.
#include "common/html.h"

#include <algorithm>
#include <array>

#include "common/text.h"

namespace amw {

namespace {

// What each byte is written as: its entity, or nothing for a byte that stands as it is. One
// look-up per byte, in a table of flags small enough that the scan over plain bytes stays
// fast: searching each value for the special characters one by one cost more than all the
// rest of a long page.
struct entity_table {
  std::array<bool, 256> replaced{};
  std::array<std::string_view, 256> entity{};

  constexpr entity_table with(unsigned char byte, std::string_view text) const {
    entity_table table = *this;
    table.replaced[byte] = true;
    table.entity[byte] = text;
    return table;
  }
};

constexpr entity_table markup_entities = entity_table{}
                                             .with('&', "&amp;")
                                             .with('<', "&lt;")
                                             .with('>', "&gt;")
                                             .with('"', "&quot;")
                                             .with('\'', "&#39;");

// The German letters of code page 437/850. They are all above 0x7f and the markup
// characters below it, which tells the two kinds of replacement apart.
constexpr entity_table with_letters(const entity_table& table) {
  return table.with(0x84, "&auml;")
      .with(0x94, "&ouml;")
      .with(0x81, "&uuml;")
      .with(0x8e, "&Auml;")
      .with(0x99, "&Ouml;")
      .with(0x9a, "&Uuml;")
      .with(0xe1, "&szlig;");
}
constexpr entity_table letter_entities = with_letters(entity_table{});
constexpr entity_table markup_and_letter_entities = with_letters(markup_entities);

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
    if (!plain) table = table.with(static_cast<unsigned char>(byte),
                                   std::string_view(percent_codes[byte].data(), 3));
  }
  return table;
}();

constexpr bool is_letter_byte(unsigned char byte) { return byte > 0x7f; }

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

// Appends the value with every byte that has an entity in the table replaced by it; runs of
// other bytes are copied whole. True when a letter was replaced.
bool append_replaced(std::string& to, std::string_view value, const entity_table& table) {
  bool replaced_letter = false;
  const unsigned char* run = reinterpret_cast<const unsigned char*>(value.data());
  const unsigned char* end = run + value.size();
  for (const unsigned char* at = run;; ++at) {
    at = next_replaced(at, end, table);
    to.append(reinterpret_cast<const char*>(run), static_cast<size_t>(at - run));
    if (at == end) return replaced_letter;
    to.append(table.entity[*at]);
    run = at + 1;
    replaced_letter |= is_letter_byte(*at);
  }
}

// The letter conversion cuts its text to 255 characters after each replacement. Cuts only
// shorten the end, and every character left in front of one has had all its letters
// replaced by the time the last cut is made, so the result is the text with all letters
// replaced at once, cut once to 255 - when there was any letter at all.
void append_converted(std::string& to, std::string_view value, const entity_table& entities) {
  size_t start = to.size();
  if (append_replaced(to, value, entities))
    to.resize(std::min(to.size(), start + max_text_length));
}

std::string converted(std::string_view value, const entity_table& entities) {
  std::string text;
  text.reserve(value.size());
  append_converted(text, value, entities);
  return text;
}

}  // namespace

// Markup alone is never cut: only the letter conversion has the 255 rule.
void append_html_text(std::string& escaped, std::string_view value) {
  append_converted(escaped, value, markup_entities);
}

std::string html_text(std::string_view value) { return converted(value, markup_entities); }

std::string url_arg(std::string_view value) {
  std::string encoded;
  append_url_arg(encoded, value);
  return encoded;
}

void append_url_arg(std::string& encoded, std::string_view value) {
  append_replaced(encoded, value, url_codes);
}

std::string umlauts_to_entities(std::string_view text) { return converted(text, letter_entities); }

void append_machine_text(std::string& to, std::string_view value) {
  append_converted(to, value, markup_and_letter_entities);
}

std::string machine_text(std::string_view value) {
  return converted(value, markup_and_letter_entities);
}

}  // namespace amw

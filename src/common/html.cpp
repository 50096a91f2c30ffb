// html.cpp: escaping, URL encoding and the code page letter conversion.
#include "common/html.h"

#include <algorithm>

#include "common/text.h"

namespace amw {

namespace {
constexpr std::string_view html_special = "&<>\"'";

std::string_view entity_of(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return "&#39;";
  }
}
}  // namespace

void append_html_text(std::string& escaped, std::string_view value) {
  // Runs of plain characters are copied whole; most values hold nothing to escape.
  for (size_t at = 0; at < value.size();) {
    size_t special = std::min(value.find_first_of(html_special, at), value.size());
    escaped.append(value.substr(at, special - at));
    if (special < value.size()) escaped.append(entity_of(value[special]));
    at = special + 1;
  }
}

std::string html_text(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  append_html_text(escaped, value);
  return escaped;
}

std::string url_arg(std::string_view value) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : value) {
    unsigned char byte = static_cast<unsigned char>(c);
    bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                 (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                 byte == '~';
    if (plain) {
      encoded.push_back(c);
    } else {
      encoded.push_back('%');
      encoded.push_back(hex[byte >> 4]);
      encoded.push_back(hex[byte & 15]);
    }
  }
  return encoded;
}

std::string umlauts_to_entities(std::string_view text) {
  struct letter {
    char byte;
    std::string_view entity;
  };
  static constexpr letter letters[] = {
      {'\x84', "&auml;"}, {'\x94', "&ouml;"}, {'\x81', "&uuml;"}, {'\x8e', "&Auml;"},
      {'\x99', "&Ouml;"}, {'\x9a', "&Uuml;"}, {'\xe1', "&szlig;"},
  };
  std::string converted(text);
  for (const letter& row : letters) {
    for (size_t at = converted.find(row.byte); at != std::string::npos;
         at = converted.find(row.byte, at)) {
      converted.replace(at, 1, row.entity);
      cut_text_in_place(converted);
    }
  }
  return converted;
}

std::string machine_text(std::string_view value) { return umlauts_to_entities(html_text(value)); }

}  // namespace amw

// html.cpp: escaping, URL encoding and the code page letter conversion.
#include "common/html.h"

#include "common/text.h"

namespace amw {

std::string html_text(std::string_view value) {
  std::string escaped;
  escaped.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped.push_back(c);
    }
  }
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

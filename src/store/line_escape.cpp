// line_escape.cpp: the escapes of our own files' lines.
#include "store/line_escape.h"

#include <charconv>
#include <cstdio>

namespace amw {

std::string line_escaped(std::string_view text, bool field) {
  std::string out;
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      out.append("\\\\");
    } else if (byte < 0x20 || byte == 0x7f || (field && c == ' ')) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out.append(hex);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string> line_unescaped(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      out.push_back('\\');
      ++i;
    } else if (i + 3 < text.size() && text[i + 1] == 'x') {
      unsigned value = 0;
      auto [end, error] = std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16);
      if (error != std::errc() || end != text.data() + i + 4) return std::nullopt;
      out.push_back(static_cast<char>(value));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace amw

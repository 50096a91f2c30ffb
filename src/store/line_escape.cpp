// line_escape.cpp: the escapes of our own files' lines.
#include "store/line_escape.h"

#include <cstdio>
#include <cstring>

#include "text/text.h"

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
  std::string out;
  if (!append_unescaped(out, text)) return std::nullopt;
  return out;
}

bool escapes_whole(std::string_view text) {
  for (size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at)) {
    if (text.size() - at >= 2 && text[at + 1] == '\\') {
      at += 2;
    } else if (text.size() - at >= 4 && text[at + 1] == 'x' && hex_digit(text[at + 2]) >= 0 &&
               hex_digit(text[at + 3]) >= 0) {
      at += 4;
    } else {
      return false;
    }
  }
  return true;
}

// Written through a pointer into room made at once: a state file's 10,000 identities each have
// four escapes among some sixty bytes, and appending piece by piece cost more than the bytes.
bool append_unescaped(std::string& out, std::string_view text) {
  const size_t start = out.size();
  out.resize(start + text.size());
  char* to = out.data() + start;
  const char* from = text.data();
  const char* const end = from + text.size();
  while (from != end) {
    const char* escape = static_cast<const char*>(std::memchr(from, '\\', end - from));
    const char* plain_end = escape ? escape : end;
    std::memcpy(to, from, plain_end - from);
    to += plain_end - from;
    from = plain_end;
    if (from == end) break;
    if (end - from >= 2 && from[1] == '\\') {
      *to++ = '\\';
      from += 2;
    } else if (end - from >= 4 && from[1] == 'x' && hex_digit(from[2]) >= 0 &&
               hex_digit(from[3]) >= 0) {
      *to++ = static_cast<char>(hex_digit(from[2]) * 16 + hex_digit(from[3]));
      from += 4;
    } else {
      out.resize(static_cast<size_t>(to - out.data()));
      return false;
    }
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return true;
}

}  // namespace amw

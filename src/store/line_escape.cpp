// line_escape.cpp: the escapes of our own files' lines.
#include "store/line_escape.h"

#include <cstdio>
#include <cstring>

#include "text/byte_blocks.h"
#include "text/plain_numbers.h"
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

namespace {

// The length of the whole escape at escape (2 or 4 bytes), 0 for a broken one.
size_t escape_length(const char* escape, const char* end) {
  if (end - escape >= 2 && escape[1] == '\\') return 2;
  if (end - escape >= 4 && escape[1] == 'x' && is_hex_digit(escape[2]) && is_hex_digit(escape[3]))
    return 4;
  return 0;
}

// The backslashes of the sixteen bytes from at, byte i as bit i, none past end. A last block
// shorter than sixteen bytes is read ending at end, over bytes already looked at, where the
// text is that long.
unsigned backslashes_from(const char* at, const char* begin, const char* end) {
  const size_t left = static_cast<size_t>(end - at);
  if (left < byte_block_size && static_cast<size_t>(end - begin) >= byte_block_size) {
    const auto* last = reinterpret_cast<const unsigned char*>(end - byte_block_size);
    return lane_bits(load_block(last, last + byte_block_size) == '\\') >> (byte_block_size - left);
  }
  const auto* from = reinterpret_cast<const unsigned char*>(at);
  // Zero bytes fill a block past the end: none is a backslash.
  return lane_bits(load_block(from, reinterpret_cast<const unsigned char*>(end)) == '\\');
}

}  // namespace

// Sixteen bytes at a time: the backslashes of a block are found at once, and each escape is
// looked at where one is (a state file's identity has some four of them in sixty bytes).
bool escapes_whole(std::string_view text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* at = begin; at < end;) {
    unsigned backslashes = backslashes_from(at, begin, end);
    const char* next = at + byte_block_size;
    while (backslashes != 0) {
      const char* escape = at + std::countr_zero(backslashes);
      const size_t length = escape_length(escape, end);
      if (length == 0) return false;
      if (escape + length >= next) {
        next = escape + length;  // the block after the escape is looked at anew
        break;
      }
      backslashes &= ~0u << (escape + length - at);
    }
    at = next;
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

// mail_text.cpp: base64, encoded words, extended parameters and the mail date.
#include "notify/mail_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace amw {

namespace {

constexpr char base64_digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes make four digits of six bits each. A rest of one or two bytes is padded: "Man" gives
// "TWFu", "Ma" gives "TWE=", "M" gives "TQ==". The casts to unsigned char keep bytes from 0x80 up
// from spreading their sign over the higher bits.
void append_base64(std::string& out, std::string_view bytes) {
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out.push_back(base64_digits[(value >> shift) & 63]);
  }
  if (i == bytes.size()) return;
  unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
  if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
  out.push_back(base64_digits[(value >> 18) & 63]);
  out.push_back(base64_digits[(value >> 12) & 63]);
  out.push_back(i + 1 < bytes.size() ? base64_digits[(value >> 6) & 63] : '=');
  out.push_back('=');
}

// The lead byte tells the length, and each following byte carries six bits: U+00FC gives 0xC0 | 3
// = 0xC3, then 0x80 | 0x3C = 0xBC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Bytes from 0x80 up fail whether char is signed (negative, below 0x20) or unsigned (above 0x7e).
// Tabs and line breaks fail as well.
bool is_printable_ascii(std::string_view text) {
  for (char c : text)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

// The length of the UTF-8 character that begins with the byte.
size_t character_length(unsigned char lead) {
  // A stray continuation byte counts as one, so a walk over malformed text still moves on.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// An encoded word holds at most 75 characters: "=?UTF-8?B?" and "?=" leave 63 for base64,
// which is 45 bytes of text.
constexpr size_t encoded_word_bytes = 45;
// A continuation of an extended parameter keeps its line below 78 characters.
constexpr size_t continuation_characters = 60;

}  // namespace

// Each byte gives one character. CR and LF become spaces like other control characters, so text
// from a record cannot begin a new line in the mail.
std::string utf8_of_machine_text(std::string_view text, const code_page& page) {
  std::string out;
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f)
      out.push_back(' ');
    else
      append_utf8(out, unicode_of(page, byte));
  }
  return out;
}

void append_base64_lines(std::string& out, std::string_view bytes) {
  constexpr size_t line_bytes = 57;  // 76 characters of base64
  // Every line ends with CRLF, the last included; empty input adds nothing.
  for (size_t i = 0; i < bytes.size(); i += line_bytes) {
    append_base64(out, bytes.substr(i, line_bytes));
    out.append("\r\n");
  }
}

std::string header_text(std::string_view utf8) {
  // Plain text that looks like an encoded word would be decoded by the reader: encoded too.
  if (is_printable_ascii(utf8) && utf8.find("=?") == std::string_view::npos)
    return std::string(utf8);
  std::string out;
  size_t start = 0;
  while (start < utf8.size()) {
    size_t end = start;
    while (end < utf8.size()) {
      size_t next = end + character_length(static_cast<unsigned char>(utf8[end]));
      // Words end between characters, so each decodes on its own: with 44 bytes taken, a two-byte
      // "ü" would make 46 and opens the next word. A character has at most four bytes, so each
      // word takes at least one and the outer loop ends.
      if (next - start > encoded_word_bytes) break;
      // A character cut off at the end of the text would reach past it.
      end = std::min(next, utf8.size());
    }
    // Readers drop the white space between adjacent encoded words, so this fold adds no space to
    // the subject.
    if (!out.empty()) out.append("\r\n ");
    out.append("=?UTF-8?B?");
    append_base64(out, utf8.substr(start, end - start));
    out.append("?=");
    start = end;
  }
  return out;
}

// Percent-escapes the text, then writes it as numbered pieces: name*0*=UTF-8''..., name*1*=... and
// so on. The result begins with ";", so it follows directly after another parameter.
std::string extended_parameter(std::string_view name, std::string_view utf8) {
  constexpr std::string_view unescaped = "!#$&+-.^_`|~";
  std::string escaped;
  std::vector<size_t> cuts;  // where a continuation may begin: never inside an escape
  for (char c : utf8) {
    // Tested before a byte is added, so a cut falls between whole escapes. A piece of 59
    // characters may still take one escape and reach 62.
    if (escaped.size() - (cuts.empty() ? 0 : cuts.back()) >= continuation_characters)
      cuts.push_back(escaped.size());
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 unescaped.find(c) != std::string_view::npos;
    if (plain) {
      escaped.push_back(c);
    } else {
      char hex[4];
      // Fills hex exactly: '%', two digits and the terminating null. The cast keeps 0xC3 at "%C3";
      // a negative value would print eight digits.
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      escaped.append(hex);
    }
  }
  // The end closes the last piece, so even an empty text yields one parameter.
  cuts.push_back(escaped.size());
  std::string out;
  size_t start = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    out.append(";\r\n ").append(name).push_back('*');
    out.append(std::to_string(i)).append("*=");
    // The character set is named once, in piece 0, and holds for the pieces after it.
    if (i == 0) out.append("UTF-8''");
    out.append(escaped, start, cuts[i] - start);
    start = cuts[i];
  }
  return out;
}

std::string mail_date(std::time_t moment) {
  // Fixed English names, as the mail date format demands; strftime's would follow the locale.
  static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Zeroed, so that the two table indexes stay in range even if the conversion fails.
  std::tm local{};
  ::localtime_r(&moment, &local);
  // tm_gmtoff counts seconds east of UTC. The sign is taken off before dividing, so hours and
  // minutes both come out positive: -12600 gives -210 minutes and "-0330".
  long offset = local.tm_gmtoff / 60;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                days[local.tm_wday], local.tm_mday, months[local.tm_mon], local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec, sign, offset / 60, offset % 60);
  return text;
}

}  // namespace amw

// session_cookie.cpp: reading the Cookie header, making secrets, the Set-Cookie lines.
#include "auth/session_cookie.h"

#include <array>
#include <cstdint>

#include "platform/ascii.h"
#include "platform/random_bytes.h"
#include "text/text.h"

namespace amw {

std::string cookie_line(std::string_view name, std::string_view value, std::string_view attributes,
                        bool secure) {
  std::string line = "Set-Cookie: ";
  line.append(name).append("=").append(value);
  // The attributes follow the value directly, so they must bring their own leading "; ", and
  // nothing here escapes name or value.
  line.append(attributes).append("; HttpOnly; SameSite=Strict; Path=/");
  if (secure) line.append("; Secure");
  return line;
}

std::string cookie_value(std::string_view cookie_header, std::string_view name) {
  while (!cookie_header.empty()) {
    size_t end = cookie_header.find(';');
    // In "a=1; amw_session=ff" the second pair starts with a space, which the trimming removes
    // before the names are compared.
    std::string_view pair = trimmed(cookie_header.substr(0, end));
    size_t equals = pair.find('=');
    // The first '=' splits the pair, so a value may contain more of them; a pair without one is
    // passed over.
    if (equals != std::string_view::npos && trimmed(pair.substr(0, equals)) == name)
      return std::string(trimmed(pair.substr(equals + 1)));
    if (end == std::string_view::npos) break;
    cookie_header.remove_prefix(end + 1);
  }
  return {};
}

bool is_session_secret(std::string_view text) {
  if (text.size() != session_secret_length) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string new_session_secret() {
  // Each byte gives two digits, so 16 bytes fill the 32 that is_session_secret expects.
  std::array<uint8_t, session_secret_length / 2> bits;
  fill_random(bits, "session secret");
  return lower_hex(bits);
}

std::string session_cookie_line(std::string_view secret, bool secure) {
  return cookie_line(session_cookie_name, secret, "", secure);
}

std::string session_cookie_removal_line(bool secure) {
  // Max-Age=0 expires the cookie at once; the name and path must match those of
  // session_cookie_line, or the browser would keep the old one.
  return cookie_line(session_cookie_name, "", "; Max-Age=0", secure);
}

}  // namespace amw

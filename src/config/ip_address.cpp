// ip_address.cpp: an address's one written form.
#include "config/ip_address.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdint>

#include "platform/ascii.h"

namespace amw {

namespace {

// "[v6]", "[v6]:port", "v4:port": the address without brackets and port. A bare IPv6
// address has more than one ':' and no port.
std::string_view without_port(std::string_view text) {
  if (text.starts_with("[")) {
    size_t close = text.find(']');
    return close == std::string_view::npos ? std::string_view() : text.substr(1, close - 1);
  }
  size_t colon = text.find(':');
  if (colon != std::string_view::npos && text.find(':', colon + 1) == std::string_view::npos)
    return text.substr(0, colon);
  return text;
}

// An IPv4 address in its one written form, made here: inet_ntop formats it with sprintf,
// whose code and stack every request that polls the status would otherwise fault in.
std::string dotted_quad(const uint8_t* bytes) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) text.push_back('.');
    char digits[3];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, bytes[i]);
    static_cast<void>(error);  // three digits hold every byte
    text.append(digits, end);
  }
  return text;
}

}  // namespace

std::optional<std::string> canonical_address(std::string_view text) {
  std::string address(without_port(trimmed(text)));
  in_addr v4;
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1)
    return dotted_quad(reinterpret_cast<const uint8_t*>(&v4.s_addr));
  in6_addr v6;
  if (::inet_pton(AF_INET6, address.c_str(), &v6) != 1) return std::nullopt;
  if (IN6_IS_ADDR_V4MAPPED(&v6)) return dotted_quad(v6.s6_addr + 12);
  char canonical[INET6_ADDRSTRLEN];
  return ::inet_ntop(AF_INET6, &v6, canonical, sizeof canonical);
}

}  // namespace amw

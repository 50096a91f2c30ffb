// client_address.cpp: trusted proxies and the entries of X-Forwarded-For.
#include "web/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/ascii.h"

namespace amw {

namespace {

std::vector<std::string_view> list_entries(std::string_view list) {
  std::vector<std::string_view> entries;
  while (true) {
    size_t comma = list.find(',');
    entries.push_back(trimmed(list.substr(0, comma)));
    if (comma == std::string_view::npos) return entries;
    list.remove_prefix(comma + 1);
  }
}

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

void decide_client_address(cgi_request& request, std::string_view trusted_proxy) {
  std::vector<std::string> trusted;
  for (std::string_view entry : list_entries(trusted_proxy))
    if (auto address = canonical_address(entry)) trusted.push_back(std::move(*address));
  auto is_trusted = [&](const std::optional<std::string>& address) {
    return address && std::find(trusted.begin(), trusted.end(), *address) != trusted.end();
  };
  std::optional<std::string> peer = canonical_address(request.remote_addr);
  if (!is_trusted(peer)) return;

  request.proxy_addr = *peer;
  request.remote_addr = *peer;
  request.client_identified = false;
  std::vector<std::string_view> hops = list_entries(request.forwarded_for);
  for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
    std::optional<std::string> address = canonical_address(*hop);
    if (is_trusted(address)) continue;
    // Only the nearest entry that no trusted proxy wrote is the client; anything before it
    // is what the client itself sent.
    if (address) {
      request.remote_addr = std::move(*address);
      request.client_identified = true;
    }
    break;
  }
  // The proxy the browser spoke to writes the first entry of each.
  std::vector<std::string_view> schemes = list_entries(request.forwarded_proto);
  if (equals_ignoring_case(schemes.front(), "https")) request.https = true;
  std::string_view host = list_entries(request.forwarded_host).front();
  if (!host.empty()) request.site_host = std::string(host);
}

}  // namespace amw

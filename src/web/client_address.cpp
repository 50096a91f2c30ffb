// client_address.cpp: trusted proxies and the entries of X-Forwarded-For.
#include "web/client_address.h"

#include <algorithm>
#include <vector>

#include "config/ip_address.h"
#include "platform/ascii.h"
#include "text/text.h"

namespace amw {

void decide_client_address(cgi_request& request, const std::vector<std::string>& trusted) {
  auto is_trusted = [&](const std::optional<std::string>& address) {
    return address && std::find(trusted.begin(), trusted.end(), *address) != trusted.end();
  };
  std::optional<std::string> peer = canonical_address(request.remote_addr);
  if (!is_trusted(peer)) return;

  request.proxy_addr = *peer;
  request.remote_addr = *peer;
  request.client_identified = false;
  std::vector<std::string_view> hops = comma_separated(request.forwarded_for);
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
  std::vector<std::string_view> schemes = comma_separated(request.forwarded_proto);
  if (equals_ignoring_case(schemes.front(), "https")) request.https = true;
  std::string_view host = comma_separated(request.forwarded_host).front();
  if (!host.empty()) request.site_host = std::string(host);
}

}  // namespace amw

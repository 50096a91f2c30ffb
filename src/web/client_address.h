// client_address.h: who the client is, also behind a trusted reverse proxy.
//
// Put on the internet, a CGI front end usually sits behind a reverse proxy that speaks TLS:
// every request then comes from the proxy's address. trusted_proxy= in ansamatweb.cfg names
// the proxies whose X-Forwarded-For is believed; from any other address the header is
// ignored, since anyone can send it. The address is decided once, right after the
// configuration is read, and everything that goes by the address uses the decided one:
// session tokens, sort rules, throttling, free access, amw_limited.cfg and the log.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "web/request.h"

namespace amw {

// The canonical text of an address as inet_ntop writes it (an IPv4-mapped IPv6 address as
// its IPv4 address), with brackets and a port removed ("[2001:DB8::1]:443" gives
// "2001:db8::1", "10.0.0.5:80" gives "10.0.0.5"); nothing when inet_pton takes neither form.
[[nodiscard]] std::optional<std::string> canonical_address(std::string_view text);

// When REMOTE_ADDR is one of the trusted proxies (a comma-separated list of addresses):
// remote_addr becomes the last entry of X-Forwarded-For that is not itself a trusted proxy,
// in its canonical form, and proxy_addr keeps the proxy's. Such an entry that is no address,
// or none at all, leaves the proxy's own address with client_identified false, which no
// address rule admits. From a trusted proxy only, X-Forwarded-Proto "https" makes the
// request count as HTTPS and X-Forwarded-Host becomes the site of the cross-site checks.
void decide_client_address(cgi_request& request, std::string_view trusted_proxy);

}  // namespace amw

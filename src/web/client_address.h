// client_address.h: who the client is, also behind a trusted reverse proxy.
//
// Put on the internet, a CGI front end usually sits behind a reverse proxy that speaks TLS:
// every request then comes from the proxy's address. trusted_proxy= in ansamatweb.cfg names
// the proxies whose X-Forwarded-For is believed; from any other address the header is
// ignored, since anyone can send it. The address is decided once, right after the
// configuration is read, and everything that goes by the address uses the decided one:
// session tokens, sort rules, throttling, free access, amw_limited.cfg and the log.
#pragma once

#include <string>
#include <vector>

#include "web/request.h"

namespace amw {

// When REMOTE_ADDR is one of the trusted proxies (their addresses as config/ip_address.h
// writes them, as trusted_proxy= is read):
// remote_addr becomes the last entry of X-Forwarded-For that is not itself a trusted proxy,
// in its canonical form, and proxy_addr keeps the proxy's. Such an entry that is no address,
// or none at all, leaves the proxy's own address with client_identified false, which no
// address rule admits. From a trusted proxy only, X-Forwarded-Proto "https" makes the
// request count as HTTPS and X-Forwarded-Host becomes the site of the cross-site checks.
void decide_client_address(cgi_request& request, const std::vector<std::string>& trusted);

}  // namespace amw

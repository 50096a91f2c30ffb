// cross_site.cpp: Sec-Fetch-Site, or Referer against Host.
#include "common/cross_site.h"

#include <cctype>
#include <string>

namespace amw {

namespace {

struct origin {
  std::string host;
  std::string port;
};

std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// "host", "host:port" or "[v6]:port", with the port the scheme implies when none is given.
origin split_authority(std::string_view authority, std::string_view default_port) {
  size_t colon = authority.rfind(':');
  size_t bracket = authority.rfind(']');
  if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket))
    return {lower(authority), std::string(default_port)};
  return {lower(authority.substr(0, colon)), std::string(authority.substr(colon + 1))};
}

// The site the browser should have been on: what it asked for (Host), or, behind a trusted
// reverse proxy, what it asked the proxy for (X-Forwarded-Host).
std::string_view this_site(const cgi_request& request) { return request.site_host; }

}  // namespace

bool is_cross_site_request(const cgi_request& request) {
  const std::string& site = request.http_sec_fetch_site;
  if (!site.empty()) return site == "cross-site" || site == "same-site";
  std::string_view referer = request.http_referer;
  if (referer.empty()) return false;
  size_t scheme_end = referer.find("://");
  if (scheme_end == std::string_view::npos) return true;  // not a URL we can trust
  std::string scheme = lower(referer.substr(0, scheme_end));
  std::string_view default_port = scheme == "https" ? "443" : "80";
  std::string_view rest = referer.substr(scheme_end + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  origin from = split_authority(authority, default_port);
  origin to = split_authority(this_site(request), default_port);
  return from.host != to.host || from.port != to.port;
}

bool refuse_cross_site(request_context& context, std::string_view action) {
  if (!is_cross_site_request(context.request)) return false;
  context.log.write(std::string("Refused cross-site request: ").append(action));
  return true;
}

}  // namespace amw

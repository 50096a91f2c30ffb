// cross_site.cpp: Sec-Fetch-Site, Origin and Referer against this site, and the form's media
// type.
#include "web/cross_site.h"

#include <cctype>
#include <optional>
#include <string>

#include "platform/ascii.h"

namespace amw {

namespace {

// Where a request was sent, or where a page that sent it came from.
struct site {
  std::string scheme;
  std::string host;
  std::string port;
};

constexpr std::string_view form_media_type = "application/x-www-form-urlencoded";

std::string_view default_port(std::string_view scheme) { return scheme == "https" ? "443" : "80"; }

// "host", "host:port" or "[v6]:port", with the port the scheme implies when none is given.
site site_of(std::string scheme, std::string_view authority) {
  size_t colon = authority.rfind(':');
  size_t bracket = authority.rfind(']');
  std::string port(default_port(scheme));
  if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket))
    return {std::move(scheme), ascii_lowered(authority), std::move(port)};
  return {std::move(scheme), ascii_lowered(authority.substr(0, colon)),
          std::string(authority.substr(colon + 1))};
}

// The site of a URL (an Origin or a Referer); nothing for a text that is not one, such as the
// Origin "null" of a sandboxed page or a local file.
std::optional<site> site_of_url(std::string_view url) {
  size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(scheme_end + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  return site_of(ascii_lowered(url.substr(0, scheme_end)), authority);
}

// This site: the scheme and the host (with its port) that the browser sent the request to:
// Host, or behind a trusted reverse proxy what the browser asked the proxy for
// (X-Forwarded-Host, X-Forwarded-Proto; client_address.h). The one place that says so.
site this_site(const cgi_request& request) {
  const std::string& host = request.site_host.empty() ? request.http_host : request.site_host;
  return site_of(request.https ? "https" : "http", host);
}

bool same_host_and_port(const site& a, const site& b) {
  return a.host == b.host && a.port == b.port;
}

// A page of this site sends "same-origin"; a typed address or a bookmark "none".
bool fetch_site_admits(std::string_view value) { return value == "same-origin" || value == "none"; }

bool origin_admits(const cgi_request& request) {
  std::optional<site> from = site_of_url(request.http_origin);
  site to = this_site(request);
  return from && from->scheme == to.scheme && same_host_and_port(*from, to);
}

bool referer_admits(const cgi_request& request) {
  std::optional<site> from = site_of_url(request.http_referer);
  return from && same_host_and_port(*from, this_site(request));
}

// A form of this site posts application/x-www-form-urlencoded, in any case and perhaps with
// parameters ("; charset=UTF-8"); any other body (text/plain, multipart) is no such form.
bool is_form_media_type(std::string_view content_type) {
  std::string_view type = content_type.substr(0, content_type.find(';'));
  size_t first = type.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  type = type.substr(first, type.find_last_not_of(" \t") - first + 1);
  return ascii_lowered(type) == form_media_type;
}

}  // namespace

bool is_cross_site_request(const cgi_request& request) {
  const std::string& fetch_site = request.http_sec_fetch_site;
  if (!fetch_site.empty() && !fetch_site_admits(fetch_site)) return true;
  if (!request.http_origin.empty() && !origin_admits(request)) return true;
  if (fetch_site.empty() && !request.http_referer.empty() && !referer_admits(request)) return true;
  return request.request_method == "POST" && !is_form_media_type(request.content_type);
}

bool refuse_cross_site(request_context& context, std::string_view action) {
  if (!is_cross_site_request(context.request)) return false;
  context.log.write(std::string("Refused cross-site request: ").append(action));
  return true;
}

}  // namespace amw

// request.h: the request context, filled once at start-up from the CGI environment.
//
// Handlers never call getenv: everything they know about the request is here. The query
// string and a posted form body are kept exactly as the web server handed them over, whole
// up to 64 KiB (a form value in UTF-8 takes up to six characters of the query for each
// letter), and parsed into their pairs. Every other variable is cut to 255 characters.
#pragma once

#include <string>
#include <string_view>

#include "web/form_fields.h"

namespace amw {

// The longest query string or form body a program takes.
inline constexpr size_t max_query_length = 64 * 1024;

struct cgi_request {
  std::string gateway_interface;
  std::string server_port;
  std::string server_protocol;
  std::string server_root;
  std::string server_name;
  std::string server_addr;
  std::string http_host;
  std::string referer_url;
  std::string http_referer;
  std::string http_connection;
  std::string request_method;
  form_fields query;  // QUERY_STRING
  std::string script_name;
  std::string document_root;
  std::string http_accept;
  std::string document_uri;
  std::string http_user_agent;
  std::string server_software;
  std::string remote_host;
  std::string remote_addr;
  std::string path_info;
  std::string path_translated;

  // Read beyond the classic 22 for the login by POST and the refusal of cross-site requests.
  std::string content_length;
  std::string http_sec_fetch_site;
  std::string http_origin;
  std::string content_type;  // the media type of a posted body
  std::string http_range;    // the part of a recording a browser asks for, to seek in it

  // What a reverse proxy says of the client (X-Forwarded-For, -Proto, -Host), read whole:
  // believed only from a trusted proxy (client_address.h).
  std::string forwarded_for;
  std::string forwarded_proto;
  std::string forwarded_host;

  // Decided after the configuration is read. When the request came through a trusted proxy,
  // remote_addr is the client's address and proxy_addr the proxy's; client_identified is
  // false when the proxy named no client, so that remote_addr (the proxy's own) is admitted
  // by no address rule. site_host is a trusted proxy's X-Forwarded-Host, which the
  // cross-site checks then take for this site instead of HTTP_HOST; empty otherwise.
  std::string proxy_addr;
  bool client_identified = true;
  std::string site_host;

  // The value of the session cookie (from HTTP_COOKIE), empty when the browser sent none.
  std::string session_cookie;
  // The value of the device cookie, empty when the browser sent none (device_cookie.h).
  std::string device_cookie;
  // The request came over HTTPS (HTTPS=on or REQUEST_SCHEME=https): the cookie is Secure.
  bool https = false;
  // The body of a POST; the dispatch table says which bodies a program takes (dispatch.h).
  form_fields body;
  // The query string or the form body was longer than max_query_length: the request is
  // refused (its query is left empty).
  bool too_long = false;
};

// The request as the environment describes it, in the order of the fields, then the body of
// a POST.
cgi_request read_cgi_environment();

// Creates the named file empty (truncating it), so its last-write time becomes now. False
// when it cannot be created or its time not set.
[[nodiscard]] bool touch_file(const std::string& name);

}  // namespace amw

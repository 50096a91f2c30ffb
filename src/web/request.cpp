// request.cpp: reading the CGI environment and the small request-side helpers.
#include "web/request.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <iterator>

#include "auth/device_cookie.h"
#include "auth/session_cookie.h"
#include "platform/ascii.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/safe_open.h"
#include "platform/unique_fd.h"
#include "store/file_helpers.h"
#include "text/text.h"

namespace amw {

namespace {

struct environment_field {
  std::string_view variable;
  std::string cgi_request::*field;
};

constexpr environment_field environment_fields[] = {
    {"GATEWAY_INTERFACE", &cgi_request::gateway_interface},
    {"SERVER_PORT", &cgi_request::server_port},
    {"SERVER_PROTOCOL", &cgi_request::server_protocol},
    {"SERVER_ROOT", &cgi_request::server_root},
    {"SERVER_NAME", &cgi_request::server_name},
    {"SERVER_ADDR", &cgi_request::server_addr},
    {"HTTP_HOST", &cgi_request::http_host},
    {"REFERER_URL", &cgi_request::referer_url},
    {"HTTP_REFERER", &cgi_request::http_referer},
    {"HTTP_CONNECTION", &cgi_request::http_connection},
    {"REQUEST_METHOD", &cgi_request::request_method},
    {"SCRIPT_NAME", &cgi_request::script_name},
    {"DOCUMENT_ROOT", &cgi_request::document_root},
    {"HTTP_ACCEPT", &cgi_request::http_accept},
    {"DOCUMENT_URI", &cgi_request::document_uri},
    {"HTTP_USER_AGENT", &cgi_request::http_user_agent},
    {"SERVER_SOFTWARE", &cgi_request::server_software},
    {"REMOTE_HOST", &cgi_request::remote_host},
    {"REMOTE_ADDR", &cgi_request::remote_addr},
    {"PATH_INFO", &cgi_request::path_info},
    {"PATH_TRANSLATED", &cgi_request::path_translated},
    {"CONTENT_LENGTH", &cgi_request::content_length},
    {"HTTP_SEC_FETCH_SITE", &cgi_request::http_sec_fetch_site},
    {"HTTP_ORIGIN", &cgi_request::http_origin},
    {"CONTENT_TYPE", &cgi_request::content_type},
    {"HTTP_RANGE", &cgi_request::http_range},
};

// The variables read apart from the fields, in the order of their indexes.
enum whole_variable : size_t {
  query_string,
  http_cookie,
  https_flag,
  request_scheme,
  forwarded_for,
  forwarded_proto,
  forwarded_host,
};
constexpr std::string_view whole_variables[] = {
    "QUERY_STRING",          "HTTP_COOKIE",          "HTTPS",
    "REQUEST_SCHEME",        "HTTP_X_FORWARDED_FOR", "HTTP_X_FORWARDED_PROTO",
    "HTTP_X_FORWARDED_HOST",
};

constexpr size_t field_count = std::size(environment_fields);
constexpr size_t variable_count = field_count + std::size(whole_variables);

// Every variable of the request, looked up in one pass: the fields, then the others.
constexpr std::array<std::string_view, variable_count> request_variables = [] {
  std::array<std::string_view, variable_count> names{};
  for (size_t i = 0; i < field_count; ++i) names[i] = environment_fields[i].variable;
  for (size_t i = 0; i < std::size(whole_variables); ++i)
    names[field_count + i] = whole_variables[i];
  return names;
}();

// The values found for the request's variables.
class request_values {
 public:
  request_values() { environment_values(request_variables, matches_); }
  std::string_view field(size_t index) const { return text(index); }
  std::string_view whole(whole_variable variable) const { return text(field_count + variable); }

 private:
  std::string_view text(size_t index) const { return matches_[index].value.value_or(""); }
  std::array<environment_match, variable_count> matches_{};
};

// The body of a POST, read whole; one longer than max_query_length refuses the request.
void read_posted_body(cgi_request& context) {
  if (context.request_method != "POST" || context.content_length.empty()) return;
  size_t length = 0;
  for (char c : context.content_length) {
    if (c < '0' || c > '9') return;
    length = length * 10 + static_cast<size_t>(c - '0');
    if (length > max_query_length) {
      context.too_long = true;
      return;
    }
  }
  if (length == 0) return;
  std::string body(length, '\0');
  if (read_all(STDIN_FILENO, body.data(), length) < length) return;
  context.body = form_fields(std::move(body));
}

// Bounds a header that is read whole: far beyond what any proxy chain writes.
constexpr size_t max_forwarded_length = 8 * 1024;

// Read apart from the other fields: a Cookie header may carry other sites' cookies of this
// host, and X-Forwarded-For the whole chain of proxies, each longer than the 255 characters a
// field keeps.
void read_session_fields(cgi_request& context, const request_values& values) {
  const std::string_view cookies = values.whole(http_cookie);
  context.session_cookie = cookie_value(cookies, session_cookie_name);
  cut_text_in_place(context.session_cookie);
  context.device_cookie = cookie_value(cookies, device_cookie_name);
  cut_text_in_place(context.device_cookie);
  context.https = equals_ignoring_case(values.whole(https_flag), "on") ||
                  equals_ignoring_case(values.whole(request_scheme), "https");
  context.forwarded_for = values.whole(forwarded_for);
  context.forwarded_proto = values.whole(forwarded_proto);
  context.forwarded_host = values.whole(forwarded_host);
  for (std::string* value :
       {&context.forwarded_for, &context.forwarded_proto, &context.forwarded_host})
    if (value->size() > max_forwarded_length) value->clear();
}

}  // namespace

cgi_request read_cgi_environment() {
  cgi_request context;
  const request_values values;
  for (size_t i = 0; i < field_count; ++i)
    context.*environment_fields[i].field = cut_text(values.field(i));
  std::string_view query = values.whole(query_string);
  if (query.size() > max_query_length) {
    query = {};
    context.too_long = true;
  }
  context.query = form_fields(std::string(query));
  read_session_fields(context, values);
  read_posted_body(context);
  return context;
}

bool touch_file(const std::string& name) {
  unique_fd file = open_own_file(name_on_disk(name), O_WRONLY | O_CREAT | O_TRUNC);
  if (!file) return false;
  // O_TRUNC on an empty file may leave its time alone; the token's time must become now.
  return ::futimens(file.get(), nullptr) == 0;
}

}  // namespace amw

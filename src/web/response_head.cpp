// response_head.cpp: the fields of each kind of answer, and writing the head once.
#include "web/response_head.h"

namespace amw {

namespace {

// The location as a header may carry it.
std::string header_safe(std::string_view location) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string safe;
  safe.reserve(location.size());
  for (char c : location) {
    auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte < 0x7F) {
      safe.push_back(c);
    } else {
      safe.push_back('%');
      safe.push_back(hex[byte >> 4]);
      safe.push_back(hex[byte & 0x0F]);
    }
  }
  return safe;
}

}  // namespace

void set_html_fields(response_head& head) {
  // No page is kept where Back or another user of the machine could show it after a
  // logout; none is framed by another site to trick a click; none is read as anything but
  // HTML; and a link followed to another site does not carry the query of the page.
  head.fields = {{"Content-Type", "text/html"},
                 {"Cache-Control", "no-store"},
                 {"Content-Security-Policy", "frame-ancestors 'none'"},
                 {"X-Content-Type-Options", "nosniff"},
                 {"Referrer-Policy", "same-origin"}};
}

void set_plain_text_fields(response_head& head) { head.fields = {{"Content-Type", "text/plain"}}; }

void set_see_other(response_head& head, std::string_view location) {
  head.status = "303 See Other";
  head.fields = {{"Location", header_safe(location)}};
}

void send_head(line_writer& out, response_head& head) {
  if (head.written || head.empty()) return;
  head.written = true;
  std::string text;
  if (!head.status.empty()) text.append("Status: ").append(head.status).append("\r\n");
  for (const std::string& cookie : head.cookies) text.append(cookie).append("\r\n");
  for (const header_field& field : head.fields)
    text.append(field.name).append(": ").append(field.value).append("\r\n");
  out.raw(text.append("\r\n"));
}

}  // namespace amw

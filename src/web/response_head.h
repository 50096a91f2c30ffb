// response_head.h: the head of a response as data, written once before the first body byte.
//
// A page, a sound, a plain-text answer and a redirect each fill the head (its status, the
// cookies a login or logout sets, the content type and the cache and security fields, the
// Location); send_head writes it the first time it is called and never again, so no header
// line can follow a byte of the body. The dispatcher calls it once more at the end of every
// answer, for the answers that have a head and no body (a redirect, a refused sound).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace amw {

struct header_field {
  std::string name;  // as the answer has always spelled it ("Content-type" for a sound)
  std::string value;
};

struct response_head {
  std::string status;                // e.g. "303 See Other"; empty for the server's 200
  std::vector<std::string> cookies;  // whole Set-Cookie lines, first
  std::vector<header_field> fields;  // the content type and what follows it, in order
  bool written = false;

  // True when nothing has been put into the head: an answer that writes nothing at all.
  bool empty() const { return status.empty() && cookies.empty() && fields.empty(); }
};

// The fields of an HTML page: not to be cached, framed or sniffed, and a link followed to
// another site does not carry the query of the page.
void set_html_fields(response_head& head);
// The field of a plain-text answer.
void set_plain_text_fields(response_head& head);
// The status and Location of a change's "303 See Other". A byte of the location that a
// header cannot carry (a control byte, a space, a byte from 0x7F up) is percent-encoded.
void set_see_other(response_head& head, std::string_view location);

// Writes the head unless it was written: the status, each cookie and field as one line,
// then the empty line. An empty head writes nothing.
void send_head(line_writer& out, response_head& head);

}  // namespace amw

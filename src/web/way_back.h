// way_back.h: where the login sends the browser after a session had ended.
//
// A request that meets an ended session gets the login form; the form carries which page
// program the request was for and the fields of the page it asked to see, never an address.
// After the login the browser goes to that program's configured address with those fields
// encoded anew. Only a page view travels: the calls list at its page, filter and search, the
// calls log at its page, order and filter, a caller rule's form, a call's own link. A request
// that would change something (a move, a delete, a switch, a toggle, an option, a posted form)
// is dropped with all its values, and the login form says so; any other request goes back to
// the program's main page. A way back that the login form brings and that names no program
// or is no page view of it leads to the calls list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/web_config.h"
#include "text/text.h"
#include "web/form_fields.h"
#include "web/redirect.h"

namespace amw {

struct way_back {
  std::string_view program;       // the page program's name; empty: the calls list
  std::vector<form_pair> fields;  // the page view's fields, its key first; none: the main page
  bool change_dropped = false;    // the request would have changed something
};

// The way back for the program's request that met an ended session: its input (the query
// without stray fields, or the posted body), and whether it came by POST.
way_back way_back_for(std::string_view program, const form_fields& input, bool posted);

// The way back the posted login form carries in its hidden fields.
way_back way_back_sent(const form_fields& login_form);

// The login form's hidden fields that carry the way back, values escaped; none for the calls
// list's main page.
void write_way_back_fields(line_writer& out, const way_back& back);

// Where the browser goes after the login: the program's configured address and the page
// view's fields encoded anew. With no program, or one without an address, the calls list
// (an empty address: the program's own).
page_after_change page_after_login(const web_config& settings, const way_back& back);

}  // namespace amw

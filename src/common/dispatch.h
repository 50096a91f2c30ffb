// dispatch.h: the dispatcher of every page program, a table read top to bottom.
//
// Each row tests the request's raw input: the whole of it, its beginning, or nothing (a row
// that every request reaching it passes, such as the session check). The input is the query
// string, or the body of a POST that begins with the key of a row that takes a POST (a login,
// a saved or deleted caller rule): such a body replaces the query, and only a row that takes
// a POST reads its values from it; a row that takes a POST reached by a query gets no values.
// The first row that matches runs its handler with the request's context and the input's
// fields; then the program ends, writes its main page, or (for the checks) goes on with
// the rows below. A row of a change (then::redirect) sends the browser on to the program's
// page when its handler reported the change accepted, and writes the main page where it
// refused it. A query that no row matches gets no response at all.
#pragma once

#include <span>
#include <string_view>

#include "common/request_context.h"

namespace amw {

enum class key_match { whole_query, query_begins, any_query };
enum class then { end, main_page, redirect, next_rows };

// A handler: the request's context, and the fields of the input (the query or the posted
// body).
using request_handler = void (*)(request_context& context, const form_fields& input);
using page_writer = void (*)(request_context& context);

struct dispatch_row {
  key_match match;
  std::string_view key;
  request_handler handler;
  then next;
  bool takes_post = false;  // a posted body that begins with the key is this row's input
};

// A page that needs nothing of the query, as a row's handler.
template <page_writer page>
void page_only(request_context& context, const form_fields&) {
  page(context);
}

// Runs the first matching rows of the table; main_page is what then::main_page writes, and
// program_address (the program's configured address) where then::redirect sends the browser.
void dispatch(request_context& context, std::span<const dispatch_row> rows, page_writer main_page,
              std::string_view program_address);

}  // namespace amw

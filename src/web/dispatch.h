// dispatch.h: the dispatcher of every page program, a table read top to bottom.
//
// Each row tests the request's raw input: the whole of it, its beginning, or nothing (a row
// that every request reaching it passes, such as the session check). The input is the query
// string, or the body of a POST that begins with the key of a row that takes a POST (a login,
// a saved or deleted caller rule): such a body replaces the query, and only a row that takes
// a POST reads its values from it; a row that takes a POST reached by a query gets no values.
// The first row that matches runs its handler with the request's context and the input's
// fields, and the outcome it returns says what follows (outcome.h); a check's outcome lets
// the rows below go on. The dispatcher is the one place that ends a request: it answers the
// outcome and writes the response's head where no body has written it.
//
// A page program's query may carry fields that nothing of it reads, such as those messengers
// and mailings append to a shared link ("fbclid=...", "utm_source=..."). Before the rows test
// the query, every field that neither a row's key names, by that row's own test, nor one of
// the program's handlers reads is removed from it wherever it stands, so a handler that takes
// a value from a fixed place of the query finds it there. A row that tests the whole query
// tests it as it was sent ("logout" with anything after it is no logout), as does a row that
// takes only a POST (a login); the others test the query without those fields. A query that no row
// matches gets the program's main page: an empty answer would be a server error to the web server.
#pragma once

#include <span>
#include <string_view>

#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

enum class key_match { whole_query, query_begins, any_query };
// get: the query only; post: only a posted body that begins with the key brings values;
// get_or_post: either (the questions' Yes posts, the links of before still work).
enum class method { get, post, get_or_post };

// A handler: the request's context, and the fields of the input (the query or the posted
// body).
using request_handler = outcome (*)(request_context& context, const form_fields& input);
using page_writer = void (*)(request_context& context);

struct dispatch_row {
  key_match match;
  std::string_view key;
  request_handler handler;
  method takes = method::get;  // not get: a posted body that begins with the key is the input
};

// A page that needs nothing of the input and cannot fail, as a row's handler.
template <page_writer page>
outcome page_only(request_context& context, const form_fields&) {
  page(context);
  return outcome::page_written();
}

// A handler that needs nothing of the input, as a row's handler.
template <outcome (*action)(request_context&)>
outcome without_input(request_context& context, const form_fields&) {
  return action(context);
}

// Whether a field that no row's key names is one that a handler of the program reads (the
// calls log's filter text, the page of the list, an option of the configuration).
using field_reader = bool (*)(const request_context& context, const form_pair& field);

// For a program whose handlers read nothing but the fields their rows' keys name.
inline bool reads_no_other_field(const request_context&, const form_pair&) { return false; }

// Runs the rows of the table until one answers; main_page is what outcome::main_page
// writes, and program_address (the program's configured address) where outcome::changed
// sends the browser. With reads_field, the fields of the query that neither a row names nor
// reads_field accepts are removed first, and the names it accepts are kept in
// context.fields_read; without it the query is tested as it came.
void dispatch(request_context& context, std::span<const dispatch_row> rows, page_writer main_page,
              std::string_view program_address, field_reader reads_field = nullptr);

// Answers an outcome as the dispatcher does, and writes the head where it is still due.
void answer(request_context& context, const outcome& result, page_writer main_page,
            std::string_view program_address);

}  // namespace amw

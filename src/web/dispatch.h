// dispatch.h: the dispatcher of every page program, a table of rows.
//
// The input is the query string, or a posted body whose first field a row that takes a POST
// takes (a login, a saved or deleted caller rule): such a body replaces the query, and only a
// row that takes a POST reads its values from it; a row that takes a POST reached by a query
// gets no values. The input picks at most one row with a key, as its row says: a whole-query
// row takes the input as it was sent ("logout" with anything after it is no logout); a row that
// takes only a POST, reached by a query, the query's first field as it was sent (a "name="
// there is a login refused); any other row the first field of the input that the program
// knows, by its name as sent, either by its beginning ("trashcanXYZ" switches) or whole and
// with a value ("page=3"). In that order; no two rows of a table take one field, so the order
// of the rows with a key carries no meaning. The rows without a key stand in their place: a
// check (the session, the limited client) runs for every request that reaches it and lets the
// rows below go on, and the row of any other request runs where no row with a key was picked.
// The rows run top to bottom; each runs its handler with the request's context and the input's
// fields, and the outcome it returns says what follows (outcome.h). The dispatcher answers the
// outcome and writes the response's head where no body has written it; a request that no row
// answers gets the program's main page, since an empty answer would be a server error to the
// web server.
//
// A page program's query may carry fields that nothing of it reads, such as those messengers
// and mailings append to a shared link ("fbclid=...", "utm_source=..."). Before a row is
// picked, every field that neither a row's key names, by that row's own test, nor one of the
// program's handlers reads is removed from the query wherever it stands, so the first field
// left is one the program knows and a handler that takes a value from a fixed place of the
// query finds it there. A row that takes only a POST names no field of a query, so a stray
// "name=" is never a login.
#pragma once

#include <span>
#include <string_view>

#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

enum class key_match {
  whole_query,      // the input as it was sent is the key: "logout", "" the empty query
  name_begins,      // the field's name begins with the key: "trashcan", "trashcanXYZ"
  name_with_value,  // the field's name is the key, with '=' and a value, maybe empty: "page=3"
  every_request,    // no key: a check that every request reaching it passes
  any_other,        // no key: every request that no row with a key takes
};
// get: the query only; post: only a posted body that the row takes brings values;
// get_or_post: either (the questions' Yes posts, the links of before still work).
enum class method { get, post, get_or_post };

// A handler: the request's context, and the fields of the input (the query or the posted
// body).
using request_handler = outcome (*)(request_context& context, const form_fields& input);
using page_writer = void (*)(request_context& context);
// A program's main page, taken by reference: answering outcome::main_page needs one.
using main_page_writer = void(request_context& context);

struct dispatch_row {
  key_match match;
  std::string_view key;  // a field's name as sent, or the whole query; empty for no key
  request_handler handler;
  method takes = method::get;  // not get: a posted body that the row takes is the input
};

// True when no two rows of the table take one field or one whole query, so that no row with
// a key depends on where it stands (a whole-query row may share a name with a row of a
// field: "status" alone is the whole query's, "status=1" the field's).
constexpr bool rows_take_distinct_requests(std::span<const dispatch_row> rows);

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

// Runs the rows of the table as above; main_page is what outcome::main_page writes, and
// program_address (the program's configured address) where outcome::changed sends the
// browser. With reads_field, the fields of the query that neither a row names nor reads_field
// accepts are removed first; without it the query is taken as it came.
void dispatch(request_context& context, std::span<const dispatch_row> rows,
              main_page_writer& main_page, std::string_view program_address,
              field_reader reads_field = nullptr);

// Answers an outcome as the dispatcher does, and writes the head where it is still due.
void answer(request_context& context, const outcome& result, main_page_writer& main_page,
            std::string_view program_address);

// Answers the start-up's answer, which needs no page of the program, and writes the head.
void answer(request_context& context, const early_answer& result);

// The test of two rows' keys, for rows_take_distinct_requests.
namespace dispatch_detail {

constexpr bool tests_a_field(const dispatch_row& row) {
  return row.match == key_match::name_begins || row.match == key_match::name_with_value;
}

// True when one field can be taken by both rows: a name that begins with both keys, or is
// the one key and begins with the other.
constexpr bool take_one_field(const dispatch_row& a, const dispatch_row& b) {
  if (a.match == key_match::name_with_value && b.match == key_match::name_with_value)
    return a.key == b.key;
  if (a.match == key_match::name_with_value) return a.key.starts_with(b.key);
  if (b.match == key_match::name_with_value) return b.key.starts_with(a.key);
  return a.key.starts_with(b.key) || b.key.starts_with(a.key);
}

constexpr bool take_one_request(const dispatch_row& a, const dispatch_row& b) {
  if (a.match == key_match::whole_query && b.match == key_match::whole_query) return a.key == b.key;
  return tests_a_field(a) && tests_a_field(b) && take_one_field(a, b);
}

}  // namespace dispatch_detail

constexpr bool rows_take_distinct_requests(std::span<const dispatch_row> rows) {
  for (size_t i = 0; i < rows.size(); ++i)
    for (size_t j = i + 1; j < rows.size(); ++j)
      if (dispatch_detail::take_one_request(rows[i], rows[j])) return false;
  return true;
}

}  // namespace amw

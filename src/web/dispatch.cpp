// dispatch.cpp: running a dispatch table, and answering the outcome of its row.
#include "web/dispatch.h"

#include <algorithm>
#include <optional>

#include "web/failure_page.h"
#include "web/login_form.h"
#include "web/redirect.h"

namespace amw {

namespace {

bool row_matches(const dispatch_row& row, std::string_view input) {
  switch (row.match) {
    case key_match::whole_query:
      return input == row.key;
    case key_match::query_begins:
      return input.starts_with(row.key);
    case key_match::any_query:
      return true;
  }
  return false;
}

// True for a path on this server that a browser cannot read as another host: one leading '/'
// ("//evil.example/x" names a host), no '\' (which browsers read as '/'), and nothing but
// visible ASCII (browsers drop tabs and line breaks from a URL, and "/\t/evil.example" would
// become "//evil.example").
bool is_plain_absolute_path(std::string_view path) {
  if (!path.starts_with('/') || path.starts_with("//")) return false;
  for (char c : path) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || byte <= ' ' || byte >= 0x7f) return false;
  }
  return true;
}

// The address a change sends the browser to: the configured one, or without it the address the
// request came to (without its query) when that is a plain path on this server. Empty when
// there is none: the page itself is the answer, never a Location that another host could
// stand in.
std::string_view page_address(const request_context& context, std::string_view program_address) {
  if (!program_address.empty()) return program_address;
  const std::string& script = context.request.script_name;
  return is_plain_absolute_path(script) ? std::string_view(script) : std::string_view();
}

// The fields the rows test: a posted body that begins with the key of a row that takes a
// POST replaces the query.
const form_fields& request_input(request_context& context, std::span<const dispatch_row> rows) {
  const cgi_request& request = context.request;
  if (request.request_method != "POST" || request.body.empty()) return request.query;
  for (const dispatch_row& row : rows) {
    if (row.takes != method::get && request.body.raw().starts_with(row.key)) {
      context.posted = true;
      return request.body;
    }
  }
  return request.query;
}

// A row that tests the whole query tests it as it was sent, and so does a row that takes only
// a POST: its values never come from a query, so none of the query's fields is its.
bool tests_query_as_sent(const dispatch_row& row) {
  return row.match == key_match::whole_query || row.takes == method::post;
}

// True when the row's key names the field by the row's own test. A row without a key (a check,
// the empty query, an update that takes any query) names no field.
bool row_names_field(const dispatch_row& row, std::string_view field) {
  return !row.key.empty() && row.match != key_match::any_query && row.takes != method::post &&
         row_matches(row, field);
}

// The input without the fields that no row names and no handler reads.
// The names that reads_field accepts are kept in the context for the handlers.
form_fields known_fields(request_context& context, const form_fields& input,
                         std::span<const dispatch_row> rows, field_reader reads_field) {
  return input.only([&](std::string_view sent, const form_pair& pair) {
    if (std::ranges::any_of(rows,
                            [&](const dispatch_row& row) { return row_names_field(row, sent); }))
      return true;
    if (!reads_field(context, pair)) return false;
    context.fields_read.push_back(pair.encoded_name);
    return true;
  });
}

}  // namespace

void answer(request_context& context, const outcome& result, page_writer main_page,
            std::string_view program_address) {
  switch (result.what) {
    case outcome::kind::page_written:
    case outcome::kind::next_rows:
      break;
    case outcome::kind::main_page:
      main_page(context);
      break;
    case outcome::kind::changed: {
      std::string_view address = result.page.address.empty()
                                     ? page_address(context, program_address)
                                     : std::string_view(result.page.address);
      if (address.empty()) {
        main_page(context);
        break;
      }
      set_see_other(context.head, page_location(address, result.page));
      break;
    }
    case outcome::kind::answer_line:
      write_answer_line(context.response, context.head, result.text);
      break;
    case outcome::kind::refused:
      write_line_page(context, "Refused", result.text);
      break;
    case outcome::kind::login_form:
      write_login_form(context, result.text, result.back);
      break;
    case outcome::kind::warning:
      write_warning(context, result.text);
      break;
    case outcome::kind::text_line:
      set_plain_text_fields(context.head);
      send_head(context.response, context.head);
      context.response.whole_line(result.text);
      break;
  }
  send_head(context.response, context.head);
}

void dispatch(request_context& context, std::span<const dispatch_row> rows, page_writer main_page,
              std::string_view program_address, field_reader reads_field) {
  static const form_fields no_fields;
  const form_fields& sent = request_input(context, rows);
  std::optional<form_fields> known;
  if (reads_field && !context.posted) known = known_fields(context, sent, rows, reads_field);
  const form_fields& input = known ? *known : sent;
  for (const dispatch_row& row : rows) {
    if (!row_matches(row, tests_query_as_sent(row) ? sent.raw() : input.raw())) continue;
    outcome result =
        row.handler(context, row.takes == method::post && !context.posted ? no_fields : input);
    if (result.goes_on()) continue;
    answer(context, result, main_page, program_address);
    return;
  }
  if (main_page) answer(context, outcome::main_page(), main_page, program_address);
}

}  // namespace amw

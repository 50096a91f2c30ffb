// dispatch.cpp: running a dispatch table, and answering the outcome of its row.
#include "web/dispatch.h"

#include <algorithm>
#include <optional>

#include "web/failure_page.h"
#include "web/login_form.h"
#include "web/redirect.h"

namespace amw {

namespace {

// Whether the row's key names the field, by the row's own test: its name as sent. A
// whole-query row names the field that is its key alone ("logout").
bool row_takes_field(const dispatch_row& row, const form_pair& field) {
  switch (row.match) {
    case key_match::whole_query:
      return !row.key.empty() && !field.has_value && field.encoded_name == row.key;
    case key_match::name_begins:
      return field.encoded_name.starts_with(row.key);
    case key_match::name_with_value:
      return field.has_value && field.encoded_name == row.key;
    case key_match::every_request:
    case key_match::any_other:
      return false;
  }
  return false;
}

// Whether the row takes the input: a whole-query row the input as it was sent, a row of a
// field the input's first field.
bool row_takes(const dispatch_row& row, const form_fields& input) {
  if (row.match == key_match::whole_query) return input.raw() == row.key;
  return !input.pairs().empty() && row_takes_field(row, input.pairs().front());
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

// Whether a row that takes a POST takes the posted body: by its first field, or any body for
// a row without a key.
bool row_takes_body(const dispatch_row& row, const form_fields& body) {
  if (row.takes == method::get) return false;
  return row.match == key_match::every_request || row.match == key_match::any_other ||
         row_takes(row, body);
}

// The fields the rows test: a posted body that a row that takes a POST takes replaces the
// query.
const form_fields& request_input(request_context& context, std::span<const dispatch_row> rows) {
  const cgi_request& request = context.request;
  if (request.request_method != "POST" || request.body.empty()) return request.query;
  for (const dispatch_row& row : rows) {
    if (row_takes_body(row, request.body)) {
      context.posted = true;
      return request.body;
    }
  }
  return request.query;
}

// True when the row's key names the field of a query by the row's own test. A row that takes
// only a POST names none: its values never come from a query.
bool row_names_field(const dispatch_row& row, const form_pair& field) {
  return row.takes != method::post && row_takes_field(row, field);
}

// The input without the fields that no row names and no handler reads.
form_fields known_fields(const request_context& context, const form_fields& input,
                         std::span<const dispatch_row> rows, field_reader reads_field) {
  return input.only([&](std::string_view, const form_pair& pair) {
    return std::ranges::any_of(
               rows, [&](const dispatch_row& row) { return row_names_field(row, pair); }) ||
           reads_field(context, pair);
  });
}

template <class row_test>
const dispatch_row* first_row(std::span<const dispatch_row> rows, row_test takes) {
  auto found = std::ranges::find_if(rows, takes);
  return found == rows.end() ? nullptr : &*found;
}

// The one row with a key that the request picks (dispatch.h), or null: a whole-query row by
// the input as sent, then a row that takes only a POST by the input's first field as sent, then
// any other row by the first field the program knows.
const dispatch_row* picked_row(std::span<const dispatch_row> rows, const form_fields& sent,
                               const form_fields& known) {
  if (const dispatch_row* whole = first_row(rows, [&](const dispatch_row& row) {
        return row.match == key_match::whole_query && row_takes(row, sent);
      }))
    return whole;
  if (const dispatch_row* posted = first_row(rows, [&](const dispatch_row& row) {
        return row.match != key_match::whole_query && row.takes == method::post &&
               row_takes(row, sent);
      }))
    return posted;
  return first_row(rows, [&](const dispatch_row& row) {
    return row.match != key_match::whole_query && row.takes != method::post &&
           row_takes(row, known);
  });
}

// Whether the row runs in the walk: a check always, the row of any other request when no row
// with a key was picked, a row with a key when it is the one picked.
bool row_runs(const dispatch_row& row, const dispatch_row* picked) {
  if (row.match == key_match::every_request) return true;
  if (row.match == key_match::any_other) return picked == nullptr;
  return &row == picked;
}

// After an accepted change: the redirect to the page the handler names, or to the program's
// address; the main page itself where there is no address to send the browser to.
void answer_change(request_context& context, const page_after_change& page,
                   main_page_writer& main_page, std::string_view program_address) {
  std::string_view address = page.address.empty() ? page_address(context, program_address)
                                                  : std::string_view(page.address);
  if (address.empty()) return main_page(context);
  set_see_other(context.head, page_location(address, page));
}

// Writes an outcome that needs nothing of the program: every kind but the main page and a
// change, which answer() writes with the program's main page and address.
void write_own_answer(request_context& context, const outcome& result) {
  switch (result.what) {
    case outcome::kind::page_written:
    case outcome::kind::next_rows:
    case outcome::kind::main_page:
    case outcome::kind::changed:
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
}

}  // namespace

void answer(request_context& context, const outcome& result, main_page_writer& main_page,
            std::string_view program_address) {
  if (result.what == outcome::kind::main_page)
    main_page(context);
  else if (result.what == outcome::kind::changed)
    answer_change(context, result.page, main_page, program_address);
  else
    write_own_answer(context, result);
  send_head(context.response, context.head);
}

void answer(request_context& context, const early_answer& result) {
  switch (result.what) {
    case early_answer::kind::line:
      write_answer_line(context.response, context.head, result.text);
      break;
    case early_answer::kind::refused:
      write_line_page(context, "Refused", result.text);
      break;
  }
  send_head(context.response, context.head);
}

void dispatch(request_context& context, std::span<const dispatch_row> rows,
              main_page_writer& main_page, std::string_view program_address,
              field_reader reads_field) {
  static const form_fields no_fields;
  const form_fields& sent = request_input(context, rows);
  std::optional<form_fields> known;
  if (reads_field && !context.posted) known = known_fields(context, sent, rows, reads_field);
  const form_fields& input = known ? *known : sent;
  const dispatch_row* picked = picked_row(rows, sent, input);
  for (const dispatch_row& row : rows) {
    if (!row_runs(row, picked)) continue;
    outcome result =
        row.handler(context, row.takes == method::post && !context.posted ? no_fields : input);
    if (result.goes_on()) continue;
    answer(context, result, main_page, program_address);
    return;
  }
  answer(context, outcome::main_page(), main_page, program_address);
}

}  // namespace amw

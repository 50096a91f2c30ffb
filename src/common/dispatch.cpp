// dispatch.cpp: running a dispatch table.
#include "common/dispatch.h"

#include "common/redirect.h"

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

// The address a change sends the browser to. Without a configured one, the address the
// request came to without its query; never an empty one, which names the change itself.
std::string_view page_address(const request_context& context, std::string_view program_address) {
  return program_address.empty() ? std::string_view(context.request.script_name) : program_address;
}

// The fields the rows test: a posted body that begins with the key of a row that takes a
// POST replaces the query.
const form_fields& request_input(request_context& context, std::span<const dispatch_row> rows) {
  const cgi_request& request = context.request;
  if (request.request_method != "POST" || request.body.empty()) return request.query;
  for (const dispatch_row& row : rows) {
    if (row.takes_post && request.body.raw().starts_with(row.key)) {
      context.posted = true;
      return request.body;
    }
  }
  return request.query;
}

}  // namespace

void dispatch(request_context& context, std::span<const dispatch_row> rows, page_writer main_page,
              std::string_view program_address) {
  static const form_fields no_fields;
  const form_fields& input = request_input(context, rows);
  for (const dispatch_row& row : rows) {
    if (!row_matches(row, input.raw())) continue;
    row.handler(context, row.takes_post && !context.posted ? no_fields : input);
    if (row.next == then::next_rows) continue;
    std::string_view address = page_address(context, program_address);
    if (row.next == then::redirect && context.change && !address.empty())
      write_see_other(context.response, page_location(address, *context.change));
    else if (row.next != then::end)
      main_page(context);
    return;
  }
}

}  // namespace amw

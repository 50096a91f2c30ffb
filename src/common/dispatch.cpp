// dispatch.cpp: running a dispatch table.
#include "common/dispatch.h"

#include <optional>

#include "common/redirect.h"

namespace amw {

namespace {

// The query after the row's key when the row accepts the query.
std::optional<std::string_view> text_after_key(const dispatch_row& row, std::string_view query) {
  switch (row.match) {
    case key_match::whole_query:
      if (query == row.key) return std::string_view();
      return std::nullopt;
    case key_match::query_begins:
      if (query.starts_with(row.key)) return query.substr(row.key.size());
      return std::nullopt;
    case key_match::any_query:
      return query;
  }
  return std::nullopt;
}

// The address a change sends the browser to. Without a configured one, the address the
// request came to without its query; never an empty one, which names the change itself.
std::string_view page_address(const request_context& context, std::string_view program_address) {
  return program_address.empty() ? std::string_view(context.request.script_name) : program_address;
}

}  // namespace

void dispatch(request_context& context, std::span<const dispatch_row> rows, page_writer main_page,
              std::string_view program_address) {
  const std::string_view query = context.request.query_string;
  for (const dispatch_row& row : rows) {
    std::optional<std::string_view> after_key = text_after_key(row, query);
    if (!after_key) continue;
    row.handler(context, *after_key);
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

// call_link.cpp: a call's own link, followed to the call's row in the calls list.
#include "calllist/call_link.h"

#include <optional>
#include <string>

#include "calllist/call_access.h"
#include "calllist/call_notices.h"
#include "calllist/call_window.h"
#include "calllist/calls_list.h"
#include "calllist/calls_list_keys.h"
#include "calllist/sort_rules.h"
#include "machine/call_identity.h"
#include "machine/call_link_id.h"

namespace amw {

namespace {

// True when the call of that number in the directory is the call the link id was made of:
// the same call, not one that took its number after a delete. The link id is no secret (the
// session is checked before), so a plain comparison does.
bool same_call(const std::string& directory, const call_record& record, std::string_view link_id) {
  const std::string identity =
      call_identity(record, record.call_number, recording_size(directory, record));
  return call_link_id(identity) == link_id;
}

// Every kind of call of every target, whatever the search: the list with its order, rows and
// page, but no filter.
sort_rules without_filter(sort_rules rules) {
  rules.list_voice_record = rules.list_voice_call = rules.list_data_call = true;
  rules.list_hide_no_message = false;
  rules.list_target = "All";
  rules.list_search.clear();
  return rules;
}

}  // namespace

outcome show_linked_call(request_context& context, const form_fields& input) {
  const std::string number(input.encoded(calls_keys::call_link));
  const std::string link_id(input.value(calls_keys::call_link_id));
  context.log.write("Show call " + number + ".");
  const std::string& directory = context.calls.directory;
  std::optional<call_record> record;
  if (is_call_number(number)) record = allowed_record(context.access, directory, number);
  // A damaged index whose line 6 names another call has no row of this number.
  if (!record || record->call_number != number || !same_call(directory, *record, link_id))
    return show_call_not_found(context, number, input);

  const bool unfiltered = input.value(calls_keys::call_link_view) == calls_keys::unfiltered_view;
  sort_rules rules = read_sort_rules(context);
  if (unfiltered) rules = without_filter(std::move(rules));
  call_window window = client_call_window(context, rules);
  const std::optional<size_t> row = window.row_of(number);
  // A call of no kind the list shows is listed under no filter.
  if (!row && unfiltered) return show_call_not_found(context, number, input);
  if (!row)
    return show_call_notice(context, {call_notice_kind::hidden_by_filter, number, link_id}, input);

  const size_t page = window.page_of_row(*row);
  if (unfiltered) {
    rules.list_page = page == 0 ? 1 : page;
    show_calls_list_under(context, rules, {call_notice_kind::shown_unfiltered, number, link_id});
    return outcome::page_written();
  }
  page_after_change shown{{}, call_row_id(number)};
  if (page != 0)
    shown.query.append(calls_keys::page_shown).append("=").append(std::to_string(page));
  return outcome::changed(std::move(shown));
}

}  // namespace amw

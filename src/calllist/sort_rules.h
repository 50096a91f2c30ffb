// sort_rules.h: the per-client filter of the calls list, kept in the call directory.
//
// Despite the name, the sort rules only filter: which kinds of call the list shows, and for
// which target. Each client address has its own file "sortrule.sem." + address in the call
// directory, so the trashcan view keeps a set of its own. The file holds four lines and is
// read by position, not by key:
//   list_voice_record=1 / list_voice_call=1 / list_data_call=1 / list_target=All
// and then the list's own choices, also by position: the order, the rows per page (0: all),
// the search text and the page shown:
//   list_newest_first=0 / list_rows=0 / list_search= / list_page=1
// and whether the recordings judged to hold no message are hidden:
//   list_hide_no_message=0
// The search is kept in the code page like the callers it is compared with. A search that
// holds a character the code page lacks (it can find only the words of a transcript) is kept
// in a tenth line instead, in UTF-8, its seventh line then empty:
//   list_search_utf8=Žofia
// A file of the first four lines only (written before these choices existed) gives their
// defaults: oldest first, all rows, as the list always was; one without the last line shows
// every recording. A client without any file is new
// and starts with the newest call first, a page of 50 rows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "web/form_value.h"
#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

struct sort_rules {
  bool list_voice_record = true;  // voice calls with a recording
  bool list_voice_call = true;    // voice calls without one
  bool list_data_call = true;
  std::string list_target = "All";  // "All", or the name of one port
  bool list_newest_first = false;
  size_t list_rows = 0;               // rows per page: 0 (all), or one of page_sizes
  std::string list_search;            // UTF-8; compared with the caller and the transcript
  size_t list_page = 1;               // from 1; a page past the end shows the last
  bool list_hide_no_message = false;  // the recordings judged to hold no message left out
};

// The page of a "page=N" field (from 1), 0 when there is none or it is not a number.
size_t requested_page(const form_fields& input);

// A whole decimal number of at most nine digits, so that no page or row count overflows;
// nothing for any other text.
std::optional<size_t> count_in_text(std::string_view text);

// The page after a change with "page=N" added to its query (N not 0).
void keep_page_shown(page_after_change& page, size_t shown);

// The rows per page the form offers besides all.
inline constexpr size_t page_sizes[] = {50, 100, 200};

// The client's sort rules file: call directory + "sortrule.sem." + REMOTE_ADDR. Nothing when
// the address holds a '/', since the name must stay inside the call directory.
std::optional<std::string> sort_rules_file_name(const request_context& context);

// What a client without a sort rules file sees: every kind and target, newest first, the
// first page of page_sizes[0] rows.
sort_rules new_client_sort_rules();

// The client's sort rules: new_client_sort_rules when its file is missing (or the address
// cannot name one), the defaults of a four-line file when it cannot be read.
sort_rules read_sort_rules(const request_context& context);

// Replaces the client's sort rules file with the nine lines, through a new file and a
// rename, and reports the change of the calls list page. Does nothing (the main page) when the
// client address cannot name a file; a file that cannot be replaced (a directory or a link in
// its place) is the warning with the failure.
outcome write_sort_rules(const request_context& context, const sort_rules& rules);

struct requested_sort_rules {
  sort_rules rules;
  form_fault fault = form_fault::none;  // the rules count only without one
  std::string_view faulty_field;        // "target" or "search", with a fault
  std::string faulty_value;             // that field's value as the form sent it
};

// The sort rules a submitted filter form asks for. The kinds are set by "display=voice",
// "display=recvoice" and "display=data" anywhere in the query, and "hide=nomessage" hides the
// recordings judged to hold no message; the target is the value after
// the first "target=", decoded from the form's UTF-8 into the code page, where "All targets"
// (or "All") means all, and a query without "target=" means all as well. A target that
// holds a control byte (it could break the file into more lines), is not UTF-8, holds a
// character the code page lacks or does not fit its line of the file is a fault.
// The list's choices follow the target, as the form sends them: "&order=newest" (anything
// else: oldest first), "&rows=" one of page_sizes (anything else: all) and "&search=", each
// up to the next '&'; the target then ends where "&order=" begins. The search is decoded and
// checked as the target is, but kept in UTF-8, and a character the code page lacks is no
// fault. The page is the first.
requested_sort_rules sort_rules_from_query(const form_fields& query, const code_page& page);

// The action of a query "listpage=" and a page number:
// stores the page of the list to show, unless the request came from another site. A number
// that is not one gives the first page. A stored page is reported as a change of the calls
// list page.
outcome set_list_page(request_context& context, const form_fields& input);

}  // namespace amw

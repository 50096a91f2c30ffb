// entry_toggle.h: toggle_entry, switching the active flag of the entries of one key.
#pragma once

#include <string_view>

#include "common/request.h"
#include "ruletables/rule_table.h"

namespace amw {

// For a query "skipstatus=" + key: switches the active flag of every entry line whose key is
// the percent-decoded key ("1" becomes "0", anything else "1") and logs each switch. The
// table is replaced safely: the new content is written completely, the previous table is
// kept as the old file, and the table is never absent. Every other line is written back
// whole as it was. Writes nothing on success; a cross-site request is refused with a log
// line and changes nothing. When the table cannot be opened, or the previous table cannot
// be kept, it logs the failure, answers with a warning line and ends the program.
void toggle_entry(const rule_table& table, std::string_view query);

// toggle_entry on the query of this request, as a dispatcher's handler.
template <const rule_table& table>
void toggle_requested_entry() {
  toggle_entry(table, request().query_string);
}

}  // namespace amw

// entry_toggle.h: toggle_entry, switching the active flag of the entries of one key.
#pragma once

#include <string_view>

#include "ruletables/rule_table.h"

namespace amw {

// For the key of a query "skipstatus=" + key, decoded: switches the active flag of every entry
// line whose key is the key ("1" becomes "0", anything else "1") and logs each switch. The
// table is replaced safely: the new content is written completely, the previous table is
// kept as the old file, and the table is never absent. Every other line is written back
// whole as it was. Writes nothing on success but reports the change (the list page follows);
// a cross-site request is refused with a log line and changes nothing. When the table cannot
// be opened, or the previous table cannot be kept, it logs the failure, answers with a
// warning line and ends the program.
void toggle_entry(request_context& context, const rule_table& table, std::string_view key);

// The dispatcher's handler of "skipstatus=": toggle_entry with the key of that field.
template <const rule_table& table>
void toggle_requested_entry(request_context& context, const form_fields& input) {
  toggle_entry(context, table, input.value("skipstatus"));
}

}  // namespace amw

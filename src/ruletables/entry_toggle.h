// entry_toggle.h: toggle_entry, switching the active flag of the entries of one key.
#pragma once

#include <string_view>

#include "ruletables/rule_table.h"
#include "web/outcome.h"

namespace amw {

// The key of the switch links of the three list pages, and the name of its field.
inline constexpr std::string_view toggle_key = "skipstatus=";
inline constexpr std::string_view toggle_name = field_name(toggle_key);

// For the key of a query "skipstatus=" + key, decoded: switches the active flag of every entry
// line whose key is the key ("1" becomes "0", anything else "1") and logs each switch. The
// table is replaced safely: the new content is written completely, the previous table is
// kept as the old file, and the table is never absent. Every other line is written back
// whole as it was. Writes nothing on success but reports the change (the list page follows);
// a cross-site request is refused with a log line and changes nothing. When the table cannot
// be opened, or the previous table cannot be kept, the warning tells it.
outcome toggle_entry(request_context& context, const rule_table& table, std::string_view key);

// The dispatcher's handler of "skipstatus=": toggle_entry with the key of that field.
template <const rule_table& table>
outcome toggle_requested_entry(request_context& context, const form_fields& input) {
  return toggle_entry(context, table, input.value(toggle_name));
}

}  // namespace amw

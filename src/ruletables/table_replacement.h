// table_replacement.h: replace_table, the one way the editors change a rule table.
#pragma once

#include "ruletables/rule_table.h"
#include "store/file_update.h"

namespace amw {

// Reads the current table (read under the lock) and writes the new content through the
// replacement; false to leave the table as it is, with nothing written.
using table_edit = file_edit;

// update_file on the table: the previous table kept as the old file, the table's own texts
// told when it cannot be opened or the previous table cannot be kept.
[[nodiscard]] update_result replace_table(request_context& context, const rule_table& table,
                                          const table_edit& edit);

}  // namespace amw

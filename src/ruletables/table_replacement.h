// table_replacement.h: replace_table, the one way the editors change a rule table.
#pragma once

#include <functional>

#include "common/file_replacement.h"
#include "ruletables/rule_table.h"

namespace amw {

// Reads the current table (read under the lock) and writes the new content through the
// replacement; false to leave the table as it is, with nothing written.
using table_edit = std::function<bool(line_reader& current, file_replacement& replacement)>;

// Runs the edit on the table under the table's lock and, when it wrote, makes its content the
// table, the previous table kept as the old file. True when the table was replaced. When the
// table cannot be opened, or the previous table cannot be kept, it logs the failure, answers
// with the table's warning line and ends the program; the table is then as it was. So it does
// with "Cant create am-nam.new: File exists" and the like for a lock or new file that cannot
// be made.
bool replace_table(request_context& context, const rule_table& table, const table_edit& edit);

}  // namespace amw

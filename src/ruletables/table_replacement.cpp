// table_replacement.cpp: a rule table changed through the editors' one file update.
#include "ruletables/table_replacement.h"

#include <string>

namespace amw {

update_result replace_table(request_context& context, const rule_table& table,
                            const table_edit& edit) {
  const web_config& settings = context.config;
  return update_file({table_path(settings, table), new_file_path(settings, table),
                      old_file_path(settings, table), table.open_failure, table.keep_failure},
                     edit);
}

}  // namespace amw

// dispatch.cpp: running a dispatch table.
#include "common/dispatch.h"

#include "common/request.h"

namespace amw {

bool row_matches(const dispatch_row& row, std::string_view query) {
  switch (row.test) {
    case key_test::whole: return query == row.key;
    case key_test::first: return query.starts_with(row.key);
    case key_test::every: return true;
  }
  return false;
}

void dispatch(std::span<const dispatch_row> rows, void (*main_page)()) {
  const std::string& query = request().query_string;
  for (const dispatch_row& row : rows) {
    if (!row_matches(row, query)) continue;
    row.handler();
    if (row.next == afterwards::go_on) continue;
    if (row.next == afterwards::then_page) main_page();
    return;
  }
}

}  // namespace amw

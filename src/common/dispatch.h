// dispatch.h: the dispatcher of every page program, a table read top to bottom.
//
// Each row tests the raw query string: the whole of it, its beginning, or nothing (a row
// that every request reaching it passes, such as the session check). The first row that
// matches runs its handler; then the program ends, writes its main page, or (for the
// checks) goes on with the rows below. A query that no row matches gets no response at all.
#pragma once

#include <span>
#include <string_view>

namespace amw {

enum class key_test { whole, first, every };
enum class afterwards { ends, then_page, go_on };

struct dispatch_row {
  key_test test;
  std::string_view key;
  void (*handler)();
  afterwards next;
};

// Runs the first matching rows of the table; main_page is what then_page writes.
void dispatch(std::span<const dispatch_row> rows, void (*main_page)());

// True when the row's test accepts the query string.
bool row_matches(const dispatch_row& row, std::string_view query);

}  // namespace amw

// pager.h: the line of page links above and below a list that is shown in pages: the calls
// list and the calls log.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

namespace amw {

// A count with a comma between each group of three digits: "5,000".
std::string count_text(size_t count);

// Where a list stands: the page shown, from 1, of pages of page_rows rows each among total.
struct page_span {
  size_t page = 1;
  size_t page_rows = 0;
  size_t total = 0;

  size_t pages() const { return total == 0 ? 1 : (total + page_rows - 1) / page_rows; }
  size_t first_row() const { return total == 0 ? 0 : (page - 1) * page_rows + 1; }
  size_t last_row() const { return total < page * page_rows ? total : page * page_rows; }
};

struct pager_words {
  std::string_view rows;     // "Calls", the range's word
  std::string_view nothing;  // "No calls", when nothing matches
};

// The range ("Calls 101–200 of 5,000"), First and Previous, the first and last page numbers
// with a window of two on either side of the current one ("1 … 4 5 6 7 8 … 100"), Next and
// Last; a link leads to page_address + the page's number (page_address is escaped already).
// The current page and the links that would lead nowhere are plain text, marked as such.
// A tail (escaped already) follows the last link. Nothing at all when one page holds every row.
void write_pager(line_builder& lines, const page_span& span, const pager_words& words,
                 std::string_view page_address, std::string_view tail = {});

}  // namespace amw

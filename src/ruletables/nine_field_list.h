// nine_field_list.h: the table of the caller rules and port pages, which share one format.
#pragma once

#include <span>
#include <string_view>

#include "ruletables/list_page.h"
#include "ruletables/rule_table.h"

namespace amw {

// The cell a Reaction value is shown with; a value without a cell writes none, and the
// row's later cells move one column to the left.
struct reaction_cell {
  std::string_view value;
  std::string_view cell;
};

// What tells the two pages apart.
struct nine_field_style {
  entry_switch links;
  std::string_view row_start;
  std::string_view inactive_number_end;  // after the Number in the smaller font
  std::string_view active_name_end;
  std::string_view inactive_name_end;
  std::span<const reaction_cell> reactions;
  // The names of the query fields of the links that change and delete an entry, whose value
  // is the entry's key, written in a last cell of each row; empty: the rows have no such cell.
  std::string_view edit_key = {};
  std::string_view delete_key = {};
};

// From the table's opening line to the end of the page: the column heads, one row per
// listed entry of the table, and the closing lines.
void write_nine_field_list(request_context& context, const rule_table& table,
                           const nine_field_style& style);

}  // namespace amw

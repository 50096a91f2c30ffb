// calls_list.h: the calls list page with its filter form, and the per-client sort rules.
#pragma once

namespace amw {

// Writes the whole calls list page of the call directory.
void show_calls_list();

// The action of a query that begins with "sorting": stores the filter form's values.
void set_sort_rules();

}  // namespace amw

// calls_list.cpp: the calls list page (being written).
#include "calllist/calls_list.h"

namespace amw {
void show_calls_list() {}
void set_sort_rules() {}
}  // namespace amw

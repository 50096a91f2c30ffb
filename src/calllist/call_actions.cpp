// call_actions.cpp: call actions (being written).
#include "calllist/call_actions.h"

namespace amw {
void change_status() {}
void ask_delete() {}
void delete_call() {}
void move_call() {}
void empty_trashcan() {}
}  // namespace amw

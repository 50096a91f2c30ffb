// call_actions.h: what a user does to one call, and emptying the trashcan.
#pragma once

namespace amw {

void change_status();   // "change" + call number: heard <-> unheard
void ask_delete();      // "askdelete" + call number: the question before a delete
void delete_call();     // "deletecall" + call number
void move_call();       // "move_call" + call number: into the trashcan
void empty_trashcan();  // "del_trash"

}  // namespace amw

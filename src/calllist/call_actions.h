// call_actions.h: what a user does to one call, and emptying the trashcan.
//
// Each single-call action takes its call number from a fixed place of the query string, logs
// its line first, and then touches files only for four decimal digits, for a request that
// another site did not send, and, for a client with limited access, only for a call whose
// index record names the client's allowed target. Otherwise it leaves every file alone and
// the request goes on as after the action.
#pragma once

#include <string>
#include <string_view>

namespace amw {

void change_status();   // "change" + call number: heard <-> unheard
void ask_delete();      // "askdelete" + call number: the question before a delete
void delete_call();     // "deletecall" + call number
void move_call();       // "move_call" + call number: into the trashcan
void empty_trashcan();  // "del_trash"

// The four characters of the query string from the given character on (counted from 1), or
// fewer where the query ends sooner: a call number as the request gives it, not yet checked.
std::string query_call_number(size_t first_character);

// True when this client may see and act on the call: always without limited access,
// otherwise only when the call's index record in the directory can be read and its target
// is the client's allowed target.
bool call_allowed(const std::string& directory, std::string_view call_number);

}  // namespace amw

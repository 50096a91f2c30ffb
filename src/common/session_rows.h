// session_rows.h: the dispatch rows every page program's table begins with.
//
// A login (a posted login form, whose body becomes the query) sends the browser on to the
// program's main page (303, the cookies set on it), so that a reload repeats nothing; a
// refused one gets the login form. A logout ends the program; every other
// request passes the session check (and, for the editors, the refusal of a client with
// limited access) before the program's own rows.
#pragma once

#include "common/dispatch.h"
#include "common/session.h"

namespace amw {

inline constexpr dispatch_row login_row = {key_match::query_begins, "name=", login, then::redirect};
inline constexpr dispatch_row logout_row = {key_match::whole_query, "logout",
                                            page_only<write_logout_page>, then::end};
inline constexpr dispatch_row session_check_row = {key_match::any_query, "",
                                                   page_only<check_session>, then::next_rows};
inline constexpr dispatch_row limited_client_row = {
    key_match::any_query, "", page_only<refuse_limited_client>, then::next_rows};

}  // namespace amw

// session_rows.h: the dispatch rows every page program's table begins with.
//
// A login (a posted login form, whose body is the input) sends the browser on (303, the
// cookies set on it) to the page the form carries the way back to, or to the program's main
// page, so that a reload repeats nothing; a refused one gets the login form. A logout writes its
// page; every other request passes the session check (and, for the editors, the refusal of a client
// with limited access) before the program's own rows. The checks run for every request in their
// place: the login and the logout stand before them.
#pragma once

#include "web/dispatch.h"
#include "web/page_frame.h"
#include "web/session.h"

namespace amw {

inline constexpr dispatch_row login_row = {key_match::name_with_value, login_key, login,
                                           method::post};
inline constexpr dispatch_row logout_row = {key_match::whole_query, logout_key,
                                            page_only<write_logout_page>};
inline constexpr dispatch_row session_check_row = {key_match::every_request, "", check_session};
inline constexpr dispatch_row limited_client_row = {key_match::every_request, "",
                                                    without_input<refuse_limited_client>};

}  // namespace amw

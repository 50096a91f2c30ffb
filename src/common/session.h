// session.h: login, session tokens and logout of the five page programs.
//
// There is one account. A login is remembered per client address by a session token: an
// empty file in the data directory whose last-write time says when the client was last
// active. Every admitted request renews it; a token older than session_timeout seconds, or
// from an earlier day, asks for the login again. A client address may be admitted without
// login by free_access_for_ip.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace amw {

// Returns when the client is admitted; otherwise writes the login form and ends the program.
void check_session();

// For a query that begins with "name=" (a GET query or the posted login form): returns after
// a successful login, with the address rules lifted for this request; otherwise writes the
// login form and ends the program.
void login();

// Writes the login page.
void write_login_form();

// Writes the logout page, removes the client's token and ends the program.
[[noreturn]] void write_logout_page();

// The editors serve no page to a client with limited access: it may see the calls list only.
// Writes a short refusal and ends the program when limited_access is true.
void refuse_limited_client();

// The whole seconds between two times of day "HH:MM:SS", wrapping at midnight when a's hour
// is later than b's.
int time_of_day_difference(std::string_view a, std::string_view b);

// True when the named file was last written more than the given seconds ago, or on a
// moment more than two seconds in the future.
bool file_older_than(const std::string& name, long seconds, std::time_t now = std::time(nullptr));

// The configured session timeout in seconds: decimal, or '$' and hexadecimal digits, after
// leading spaces; any other text (a trailing space included) gives 0.
long session_timeout_seconds(std::string_view value);

// The client's session token: the data directory + client_sem_name.
std::string session_token_name();

}  // namespace amw

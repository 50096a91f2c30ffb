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

#include "common/request_context.h"

namespace amw {

// Returns when the client is admitted; otherwise writes the login form and ends the program.
void check_session(request_context& context);

// For the text after "name=" of a login (a GET query or the posted login form): returns
// after a successful login, with the access decision lifted to full access for this request;
// otherwise writes the login form and ends the program.
void login(request_context& context, std::string_view form);

// Writes the login page.
void write_login_form(request_context& context);

// Writes the logout page, removes the client's token and ends the program.
[[noreturn]] void write_logout_page(request_context& context);

// The editors serve no page to a client with limited access: it may see the calls list only.
// Writes a short refusal and ends the program when limited_access is true.
void refuse_limited_client(request_context& context);

// True when the named file was last written more than the given seconds ago, or on a
// moment more than two seconds in the future.
[[nodiscard]] bool file_older_than(const std::string& name, long seconds, std::time_t now = std::time(nullptr));

// The configured session timeout in seconds: decimal, or '$' and hexadecimal digits, after
// leading spaces; any other text (a trailing space included) gives 0.
long session_timeout_seconds(std::string_view value);

// The client's session token: the data directory + client_sem_name.
std::string session_token_name(const request_context& context);

}  // namespace amw

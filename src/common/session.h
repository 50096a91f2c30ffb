// session.h: login, session tokens and logout of the five page programs.
//
// There is one account. A login is remembered per client address by a session token, a file
// in the data directory whose last-write time says when the client was last active, and by
// the browser that logged in: the token holds the hash of the secret of that browser's
// session cookie (session_token.h, session_cookie.h). A request is admitted when both agree;
// it renews the token. A token older than session_timeout seconds, or from an earlier day,
// asks for the login again. Logins come by POST only and are throttled per address
// (login_throttle.h). A client address may be admitted without login by free_access_for_ip.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "common/outcome.h"
#include "common/request_context.h"

namespace amw {

// The key of the login form: its first field.
inline constexpr std::string_view login_key = "name=";

// Lets the rows below go on when the client is admitted; otherwise the login form (or the
// warning of a token that cannot be renewed).
outcome check_session(request_context& context);

// For a posted login form (its name and password fields): returns after a successful login,
// with the session cookie in the response's head, the access decision lifted to full access
// for this request and the main page to follow; otherwise the login form. A login in the
// query string, or from an address that must wait, is not checked.
outcome login(request_context& context, const form_fields& form);

// Writes the login page, with the message (when there is one) above the fields.
void write_login_form(request_context& context, std::string_view message = {});

// Writes the logout page with the removal of the session cookie, and removes the client's
// token when the cookie is the one it admits.
void write_logout_page(request_context& context);

// The editors serve no page to a client with limited access: it may see the calls list only.
// Writes a short refusal when limited_access is true; otherwise the rows below go on.
outcome refuse_limited_client(request_context& context);

// True when the named file was last written more than the given seconds ago, or on a
// moment more than two seconds in the future.
[[nodiscard]] bool file_older_than(const std::string& name, long seconds,
                                   std::time_t now = std::time(nullptr));

// The configured session timeout in seconds: decimal, or '$' and hexadecimal digits, after
// leading spaces; any other text (a trailing space included) gives 0.
long session_timeout_seconds(std::string_view value);

// The client's session token: the data directory + client_sem_name.
std::string session_token_name(const request_context& context);

}  // namespace amw

// session.h: login, session tokens and logout of the five page programs.
//
// There is one account. Each browser's login is remembered by a session token of its own,
// a file in the data directory named by the client address and the browser's secret, whose
// last-write time says when the browser was last active; it holds the hash of the secret of
// that browser's session cookie (session_token.h, session_cookie.h), and an address keeps up
// to eight (session_tokens.h). A request is admitted when a fresh token of its address holds
// the hash of its cookie; it renews the token. A token older than session_timeout seconds, or
// from an earlier day, asks for the login again. Logins come by POST only, from this site
// only, and are throttled per device or address (login_throttle.h, device_cookie.h). A client
// address may be admitted without login by free_access_for_ip.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "common/request_context.h"

namespace amw {

// Returns when the client is admitted; otherwise writes the login form and ends the program.
void check_session(request_context& context);

// For the text after "name=" of a posted login form: returns after a successful login, with
// the session and device cookies' header lines written, the access decision lifted to full
// access for this request and the change reported (the browser is sent on to the page);
// otherwise writes the login form and ends the program. A login in the query string, from
// another site, or from a browser that must wait, is not checked.
void login(request_context& context, std::string_view form);

// Writes the login page, with the message (when there is one) above the fields.
void write_login_form(request_context& context, std::string_view message = {});

// Writes the logout page with the removal of the session cookie, removes the browser's own
// token when its cookie is the one the token admits, and ends the program.
[[noreturn]] void write_logout_page(request_context& context);

// The editors serve no page to a client with limited access: it may see the calls list only.
// Writes a short refusal and ends the program when limited_access is true.
void refuse_limited_client(request_context& context);

// True when the named file was last written more than the given seconds ago, or on a
// moment more than two seconds in the future.
[[nodiscard]] bool file_older_than(const std::string& name, long seconds,
                                   std::time_t now = std::time(nullptr));

// The configured session timeout in seconds: decimal, or '$' and hexadecimal digits, after
// leading spaces; any other text (a trailing space included) gives 0.
long session_timeout_seconds(std::string_view value);

// The token of the request's browser: of its address and its session cookie.
std::string session_token_name(const request_context& context);

}  // namespace amw

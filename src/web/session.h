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

#include "web/login_form.h"
#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

// Lets the rows below go on when the client is admitted; otherwise the login form, which
// carries the way back to the page the input asks for (way_back.h), or the warning of a token
// that cannot be renewed.
outcome check_session(request_context& context, const form_fields& input);

// For a posted login form (its name and password fields): after a successful login, the
// session and device cookies in the response's head, the access decision lifted to full
// access for this request, and the browser sent on (303) to the page the form carries the way
// back to, or to the program's main page; otherwise the login form, still carrying it. A login in
// the query string, from another site, or from a browser that must wait, is not checked.
outcome login(request_context& context, const form_fields& form);

// Writes the logout page with the removal of the session cookie, and removes the browser's
// own token when its cookie is the one the token admits.
void write_logout_page(request_context& context);

// The editors serve no page to a client with limited access: it may see the calls list only.
// Writes a short refusal when limited_access is true; otherwise the rows below go on.
outcome refuse_limited_client(request_context& context);

// The token of the request's browser: of its address and its session cookie.
std::string session_token_name(const request_context& context);

}  // namespace amw

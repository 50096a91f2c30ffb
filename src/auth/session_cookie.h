// session_cookie.h: the browser's half of a session, the cookie amw_session.
//
// A login makes a secret of 128 random bits and hands it to the browser in the cookie; the
// address's session token keeps only its hash (session_token.h). The cookie is HttpOnly
// (no script reads it), SameSite=Strict (another site's link or form does not carry it),
// Path=/ and, when the request came over HTTPS, Secure.
//
// Failures in auth: a token that cannot be read or written is a bool result (false admits
// nobody, and a failed write leaves the previous file). What no login may go without is an
// io_error, which the start-up answers with its error line, so nobody is admitted: a missing
// source of random bytes, and the failed-login counts that cannot be locked or replaced
// (login_throttle.h), since a guess that is not counted would not be limited.
#pragma once

#include <string>
#include <string_view>

namespace amw {

inline constexpr std::string_view session_cookie_name = "amw_session";
inline constexpr size_t session_secret_length = 32;  // hexadecimal digits

// The value of the first cookie of that name in the text of a Cookie header; empty when
// there is none.
std::string cookie_value(std::string_view cookie_header, std::string_view name);

// A Set-Cookie line of the front end: "Set-Cookie: name=value" + attributes, then HttpOnly,
// SameSite=Strict, Path=/, and Secure when the request came over HTTPS.
std::string cookie_line(std::string_view name, std::string_view value, std::string_view attributes,
                        bool secure);

// True when the text has the form of a secret: 32 lower-case hexadecimal digits.
bool is_session_secret(std::string_view text);

// A new secret: 128 bits from getrandom as 32 lower-case hexadecimal digits. Throws io_error
// when the kernel gives no random bytes.
std::string new_session_secret();

// The response header line that hands the secret to the browser.
std::string session_cookie_line(std::string_view secret, bool secure);

// The response header line that makes the browser forget the cookie.
std::string session_cookie_removal_line(bool secure);

}  // namespace amw

// device_cookie.h: the cookie amw_device, by which a browser that logged in before is known.
//
// After a successful login the browser gets a device cookie (OWASP's "device cookies"): a
// 128-bit device id, its expiry and an HMAC-SHA256 over the login name, the id and the
// expiry, keyed with the front end's own key (device_key.h). Failed logins from a browser
// with a valid device cookie count against that device only, so nobody else's failures lock
// the owner's devices out. The value is "<32 hex id>.<expiry, seconds since 1970>.<64 hex
// HMAC>"; the cookie is HttpOnly, SameSite=Strict, Path=/ and lives a year.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace amw {

inline constexpr std::string_view device_cookie_name = "amw_device";
inline constexpr long device_cookie_lifetime_seconds = 365L * 24 * 60 * 60;

// The device id that a cookie value proves: its form is right, it has not expired, and its
// HMAC under key is the one of login_name, id and expiry. Nothing for any other value.
[[nodiscard]] std::optional<std::string> verified_device(std::string_view cookie,
                                                         std::string_view login_name,
                                                         std::span<const uint8_t> key,
                                                         std::time_t now = std::time(nullptr));

// The cookie value for the device, valid until expiry.
std::string signed_device_cookie(std::string_view device_id, std::time_t expiry,
                                 std::string_view login_name, std::span<const uint8_t> key);

// A new device id: 128 bits from getrandom as 32 lower-case hexadecimal digits.
std::string new_device_id();

// The response header line that hands the cookie value to the browser.
std::string device_cookie_line(std::string_view value, bool secure);

}  // namespace amw

// device_cookie.cpp: signing and checking the device cookie's value.
#include "auth/device_cookie.h"

#include <array>
#include <charconv>

#include "auth/digest.h"
#include "auth/hmac.h"
#include "auth/session_cookie.h"
#include "platform/random_bytes.h"
#include "text/text.h"

namespace amw {

namespace {

// Builds and checks cookie values of the form id.expiry.mac, where the HMAC also covers a login
// name that the value itself does not carry. Signing and checking both get their input from
// signed_text, so a change there makes cookies already handed out fail. The check goes from form
// and expiry to the HMAC, and the id is returned after all of them have passed. No state is kept
// between calls: the key and the login name come from the caller.
constexpr size_t device_id_digits = 32;

bool is_lower_hex(std::string_view text, size_t digits) {
  return text.size() == digits && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// What the HMAC covers. The '|' cannot occur in the id or the expiry, so no two triples of
// values give the same text.
std::string signed_text(std::string_view login_name, std::string_view id, std::string_view expiry) {
  // The login name goes last because it may hold a '|' itself: whatever follows the second bar is
  // name.
  std::string text(id);
  return text.append("|").append(expiry).append("|").append(login_name);
}

}  // namespace

std::optional<std::string> verified_device(std::string_view cookie, std::string_view login_name,
                                           std::span<const uint8_t> key, std::time_t now) {
  size_t first_dot = cookie.find('.');
  // Without any dot, first_dot + 1 wraps round to 0 and this search finds nothing either, so the
  // test below covers both cases.
  size_t second_dot = cookie.find('.', first_dot + 1);
  if (first_dot == std::string_view::npos || second_dot == std::string_view::npos) return {};
  std::string_view id = cookie.substr(0, first_dot);
  std::string_view expiry = cookie.substr(first_dot + 1, second_dot - first_dot - 1);
  std::string_view mac = cookie.substr(second_dot + 1);
  long long until = 0;
  auto [end, error] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), until);
  // from_chars stops at the first character that is no digit, so the test of end turns away
  // "123x". An expiry equal to now has already passed.
  if (!is_lower_hex(id, device_id_digits) || !is_lower_hex(mac, 64) || error != std::errc() ||
      end != expiry.data() + expiry.size() || until <= now)
    return {};
  std::string expected = lower_hex(hmac_sha256(key, signed_text(login_name, id, expiry)));
  auto bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  if (!same_bytes_in_constant_time(bytes(expected), bytes(mac))) return {};
  return std::string(id);
}

std::string signed_device_cookie(std::string_view device_id, std::time_t expiry,
                                 std::string_view login_name, std::span<const uint8_t> key) {
  std::string until = std::to_string(static_cast<long long>(expiry));
  std::string value(device_id);
  value.append(".").append(until).append(".");
  return value.append(lower_hex(hmac_sha256(key, signed_text(login_name, device_id, until))));
}

std::string new_device_id() {
  std::array<uint8_t, device_id_digits / 2> bits;
  fill_random(bits, "device id");
  return lower_hex(bits);
}

std::string device_cookie_line(std::string_view value, bool secure) {
  return cookie_line(device_cookie_name, value,
                     "; Max-Age=" + std::to_string(device_cookie_lifetime_seconds), secure);
}

}  // namespace amw

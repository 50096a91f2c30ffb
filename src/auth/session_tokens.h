// session_tokens.h: the tokens of one address, kept bounded and swept at each login.
//
// An address keeps at most max_tokens_per_address tokens, one per browser that logged in;
// a further login removes the one used least recently. The caller holds the lock of the
// failed-login counts (login_throttle.h), so logins of one address side by side count,
// remove and sweep one after the other.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace amw {

inline constexpr size_t max_tokens_per_address = 8;
// Expired tokens of other addresses removed at one login: enough to keep the data directory
// clean over time without making one login slow.
inline constexpr size_t max_foreign_tokens_swept = 100;

// The login of a browser at the address: removes the address's expired tokens and its token
// of the old one-per-address form, at most max_foreign_tokens_swept expired tokens of other
// addresses, and the address's least recently used tokens beyond the room for the new one;
// then writes the new token. On a full disk it writes over the least recently used token of
// the address instead, so an owner who logged in before still gets in. False, errno set,
// when no token could be written.
[[nodiscard]] bool add_session_token(const std::string& data_dir, std::string_view address_name,
                                     std::string_view secret, long timeout_seconds,
                                     std::time_t now = std::time(nullptr));

}  // namespace amw

// device_key.h: the front end's key for signing device cookies.
//
// 32 random bytes in "amw_device.key" in the state directory (amw_state_path=:
// /var/lib/ansamatweb/ for the package, the data directory for a checkout), readable and
// writable by the web server's user only (mode 0600). The first program that needs it makes
// it, under the lock ".amw_device.key.lock" beside it, so two first logins side by side
// agree on one key. A key of any other length is made anew (the devices it signed are then
// unknown again).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace amw {

using device_key_bytes = std::array<uint8_t, 32>;

// The key, made when there is none; nothing (errno set) when it can be neither read nor
// made.
[[nodiscard]] std::optional<device_key_bytes> device_key(const std::string& state_dir);

}  // namespace amw

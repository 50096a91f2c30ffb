// sha256.h: SHA-256 (FIPS 180-4), for the session tokens.
//
// The session token holds the hash of the browser's secret rather than the secret itself, so
// that reading the data directory does not give a session away. The hash is small enough to
// carry here; the one library we link, libcrypt, offers none of its own.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace amw {

using sha256_digest = std::array<uint8_t, 32>;

sha256_digest sha256(std::string_view message);

// The digest as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view message);

// Bytes as two lower-case hexadecimal digits each.
std::string lower_hex(std::span<const uint8_t> bytes);

}  // namespace amw

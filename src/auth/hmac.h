// hmac.h: HMAC-SHA256 and a comparison in constant time, from nettle.
//
// What the front end signs (the device cookie) is checked with these, never with a hash of
// its own making: nettle is the library Debian's own services use for this.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace amw {

using sha256_mac = std::array<uint8_t, 32>;

// HMAC-SHA256 of message under key (RFC 2104, FIPS 198-1).
sha256_mac hmac_sha256(std::span<const uint8_t> key, std::string_view message);

// True when both hold the same bytes; the time taken depends on the length only.
bool same_bytes_in_constant_time(std::span<const uint8_t> a, std::span<const uint8_t> b);

}  // namespace amw

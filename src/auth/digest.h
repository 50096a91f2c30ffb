// digest.h: SHA-256 and the comparison of secrets, from nettle.
//
// The session token holds the hash of the browser's secret rather than the secret itself, so
// that reading the data directory does not give a session away. nettle (linked statically)
// does the hashing and the comparison that takes the same time wherever two texts differ.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace amw {

// The SHA-256 digest of the text as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view text);

// True when the texts are equal, compared in a time that depends on their lengths only, not
// on where they differ: for passwords and secrets.
[[nodiscard]] bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace amw

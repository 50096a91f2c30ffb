// password_hash.h: the crypt(3) SHA-512 hash that amw_password= holds.
//
// The login compares a typed password with crypt_r(typed, stored); a hash made here with a
// fresh random salt ("$6$...") is what it expects.
#pragma once

#include <string>
#include <string_view>

namespace amw {

// The SHA-512 crypt hash of the password under a new random salt. Throws std::runtime_error
// when the system cannot make a salt or a hash.
std::string hash_password(std::string_view password);

// Why the login could never admit this password, or empty when it could: the login form
// takes at most 60 characters and the login refuses control characters.
std::string password_problem(std::string_view password);

// Overwrites the text's bytes so that no copy of a password outlives its use.
void wipe(std::string& text);

}  // namespace amw

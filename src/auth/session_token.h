// session_token.h: the browser's half of a session kept by the address, its token file.
//
// Each browser's login has a token file of its own in the data directory, named
// "<address name>.<first 16 hexadecimal digits of the secret's hash>.sem", so that every
// device of the owner may be logged in at once. It holds the SHA-256 of the browser's secret
// as 64 lower-case hexadecimal digits and CR LF; its last-write time says when the session
// was last used. It is written as a new file renamed into place, so a reader sees a whole
// token or none, and neither the new file nor the rename follows a symbolic link planted in
// its place.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace amw {

// The address's part of its token names: the address with its dots and '/' made '_'
// ("10_0_0_5"). Before tokens belonged to a browser, the address's one token was this name
// with ".sem".
std::string token_address_name(std::string_view address);

// The token of the browser holding secret at the address: "<address name>.<16 hex>.sem" in
// the data directory.
std::string session_token_name(const std::string& data_dir, std::string_view address_name,
                               std::string_view secret);

// Makes a token that admits the holder of secret (and nobody else); false, errno set, when
// the new file cannot be written or renamed into place.
[[nodiscard]] bool write_session_token(const std::string& token, std::string_view secret);

// For a full disk: writes the hash of secret over an existing token of ours in place (a token
// is as long as every other, so no block is needed) and renames it to the new token's name.
// False, errno set, when old_token is no token of ours or cannot be written.
[[nodiscard]] bool overwrite_session_token(const std::string& old_token,
                                           const std::string& new_token, std::string_view secret);

// True when the token is a plain file that holds the hash of secret, and the secret has the
// form of one: an empty or foreign token, a link, or no secret admits nobody.
[[nodiscard]] bool session_token_admits(const std::string& token, std::string_view secret);

// True when the named file was last written more than the given seconds ago, or on a
// moment more than two seconds in the future.
[[nodiscard]] bool file_older_than(const std::string& name, long seconds,
                                   std::time_t now = std::time(nullptr));

// Sets the token's last-write time to now and leaves its content alone.
[[nodiscard]] bool renew_session_token(const std::string& token);

}  // namespace amw

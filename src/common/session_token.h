// session_token.h: the address's half of a session, its token file in the data directory.
//
// The token holds the SHA-256 of the browser's secret as 64 lower-case hexadecimal digits
// and CR LF; its last-write time says when the session was last used. It is written as a new
// file renamed over the old one, so a reader sees the old secret or the new one, and neither
// the new file nor the rename follows a symbolic link planted in its place.
#pragma once

#include <string>
#include <string_view>

namespace amw {

// Makes the token admit the holder of secret (and nobody else); false when the new file
// cannot be written or renamed into place.
[[nodiscard]] bool write_session_token(const std::string& token, std::string_view secret);

// True when the token is a plain file that holds the hash of secret, and the secret has the
// form of one: an empty or foreign token, a link, or no secret admits nobody.
[[nodiscard]] bool session_token_admits(const std::string& token, std::string_view secret);

// Sets the token's last-write time to now and leaves its content alone.
[[nodiscard]] bool renew_session_token(const std::string& token);

}  // namespace amw

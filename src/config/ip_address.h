// ip_address.h: an IP address in its one written form, so that two spellings of one address
// compare equal (trusted_proxy=, X-Forwarded-For, REMOTE_ADDR).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace amw {

// The canonical text of an address as inet_ntop writes it (an IPv4-mapped IPv6 address as
// its IPv4 address), with brackets and a port removed ("[2001:DB8::1]:443" gives
// "2001:db8::1", "10.0.0.5:80" gives "10.0.0.5"); nothing when inet_pton takes neither form.
[[nodiscard]] std::optional<std::string> canonical_address(std::string_view text);

}  // namespace amw

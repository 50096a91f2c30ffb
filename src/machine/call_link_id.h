// call_link_id.h: the short id by which a link in a mail names one call.
//
// It is drawn from the call's identity (call_identity.h), so it stays the same while the call's
// files are moved or restored and names no other call. A call's id, so beside its identity:
// both the mail that makes the link and the calls list that follows it stand on this layer.
#pragma once

#include <string>
#include <string_view>

namespace amw {

// The first 16 hexadecimal digits (lower case) of the SHA-256 of the identity's text.
std::string call_link_id(std::string_view identity);

}  // namespace amw

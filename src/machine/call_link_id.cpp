// call_link_id.cpp: a call's link id from its identity.
#include "machine/call_link_id.h"

#include "auth/digest.h"

namespace amw {

std::string call_link_id(std::string_view identity) { return sha256_hex(identity).substr(0, 16); }

}  // namespace amw

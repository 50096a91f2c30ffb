// identity_hash.h: the hash by which amw_notify's files find a call's identity.
//
// The state file keeps it in each file line, so it stays what it was: the standard library's
// hash of the identity's bytes, 0 taken as 1 (0 marks an empty slot of a table).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace amw {

inline std::uint64_t identity_hash(std::string_view identity) {
  std::uint64_t hash = std::hash<std::string_view>{}(identity);
  return hash == 0 ? 1 : hash;
}

}  // namespace amw

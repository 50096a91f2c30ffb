// hmac.cpp: the two calls into nettle.
#include "auth/hmac.h"

#include <nettle/hmac.h>
#include <nettle/memops.h>

namespace amw {

// Computes an HMAC in one pass and compares byte spans, with no state kept between calls.
sha256_mac hmac_sha256(std::span<const uint8_t> key, std::string_view message) {
  hmac_sha256_ctx work;
  hmac_sha256_set_key(&work, key.size(), key.data());
  hmac_sha256_update(&work, message.size(), reinterpret_cast<const uint8_t*>(message.data()));
  sha256_mac digest;
  hmac_sha256_digest(&work, digest.size(), digest.data());
  return digest;
}

bool same_bytes_in_constant_time(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  // The sizes are compared first because memeql_sec reads a.size() bytes from both.
  return a.size() == b.size() && memeql_sec(a.data(), b.data(), a.size()) != 0;
}

}  // namespace amw

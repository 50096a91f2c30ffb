// digest.cpp: nettle's SHA-256 and memeql_sec behind the system's own names.
#include "auth/digest.h"

#include <nettle/memops.h>
#include <nettle/sha2.h>

#include <algorithm>
#include <array>

#include "text/text.h"

namespace amw {

std::string sha256_hex(std::string_view text) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
  std::array<uint8_t, SHA256_DIGEST_SIZE> digest;
  sha256_digest(&context, digest.size(), digest.data());
  return lower_hex(digest);
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // memeql_sec compares equal lengths; a shorter text is compared against the longer one's
  // start, so the time still depends on the lengths only.
  bool same_length = a.size() == b.size();
  size_t length = std::min(a.size(), b.size());
  bool same_bytes = memeql_sec(a.data(), b.data(), length) != 0;
  return same_length && same_bytes;
}

}  // namespace amw

// random_bytes.cpp: getrandom until every byte is filled.
#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

#include "platform/io_error.h"
#include "platform/retry.h"

namespace amw {

// Fills the whole span from getrandom or throws; an empty span makes no call.
void fill_random(std::span<uint8_t> bytes, const std::string& purpose) {
  size_t have = 0;
  while (have < bytes.size()) {
    ssize_t count =
        retry_interrupted([&] { return ::getrandom(bytes.data() + have, bytes.size() - have, 0); });
    // Zero counts as failure too, or the loop would never end.
    if (count <= 0) throw_io_error("getrandom", purpose);
    // A short answer is continued: 256 of 300 bytes leave 44 to ask for.
    have += static_cast<size_t>(count);
  }
}

}  // namespace amw

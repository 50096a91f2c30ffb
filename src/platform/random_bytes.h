// random_bytes.h: bytes from the kernel's random source, for secrets and keys.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace amw {

// Fills bytes from getrandom (waiting until the pool is ready). Throws io_error naming what
// the bytes were for when the kernel gives none.
void fill_random(std::span<uint8_t> bytes, const std::string& purpose);

}  // namespace amw

// g711.h: the telephone's two companded sample codes, A-law and mu-law, as 16-bit values.
#pragma once

#include <cstdint>

namespace amw {

// The linear value of an A-law code (ITU-T G.711), from -32256 to 32256.
int16_t decode_a_law(uint8_t code);
// The linear value of a mu-law code (ITU-T G.711), from -32124 to 32124.
int16_t decode_mu_law(uint8_t code);

}  // namespace amw

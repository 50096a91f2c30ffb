// g711.cpp: A-law and mu-law expanded as G.711 defines them.
#include "judgement/g711.h"

namespace amw {

int16_t decode_a_law(uint8_t code) {
  int value = code ^ 0x55;  // even bits are inverted on the line
  int magnitude = (value & 0x0F) << 4;
  int segment = (value & 0x70) >> 4;
  if (segment == 0)
    magnitude += 8;
  else
    magnitude = (magnitude + 0x108) << (segment - 1);
  return static_cast<int16_t>((value & 0x80) ? magnitude : -magnitude);
}

int16_t decode_mu_law(uint8_t code) {
  int value = ~code & 0xFF;
  int magnitude = (((value & 0x0F) << 3) + 0x84) << ((value & 0x70) >> 4);
  magnitude -= 0x84;
  return static_cast<int16_t>((value & 0x80) ? -magnitude : magnitude);
}

}  // namespace amw

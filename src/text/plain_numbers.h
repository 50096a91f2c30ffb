// plain_numbers.h: unsigned numbers of plain digits read fast, for files of many numbers.
//
// The state file of ten thousand calls holds some sixty thousand numbers, and from_chars cost
// more than the rest of their lines: these take only plain digits (no sign, no spaces) and only
// as many as cannot overflow, so that a caller reads any other field as before and what is
// accepted does not change. A hexadecimal digit is looked up in a table, not told by three
// comparisons.
#pragma once

#include <array>
#include <cstdint>

namespace amw {

namespace plain_numbers_detail {

// Each byte's value as a hexadecimal digit, 0xff for a byte that is none.
inline constexpr std::array<std::uint8_t, 256> hex_values = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(0xff);
  for (int digit = 0; digit < 10; ++digit) values['0' + digit] = static_cast<std::uint8_t>(digit);
  for (int digit = 0; digit < 6; ++digit) {
    values['a' + digit] = static_cast<std::uint8_t>(10 + digit);
    values['A' + digit] = static_cast<std::uint8_t>(10 + digit);
  }
  return values;
}();

}  // namespace plain_numbers_detail

// True for a hexadecimal digit of either case.
inline bool is_hex_digit(char c) {
  return plain_numbers_detail::hex_values[static_cast<unsigned char>(c)] != 0xff;
}

// Reads the decimal digits at at, 1 to 18 of them, into value and moves at past them; false,
// at unmoved, when there is no digit there or more than 18.
inline bool plain_decimal(const char*& at, const char* end, std::uint64_t& value) {
  std::uint64_t sum = 0;
  const char* from = at;
  for (; from != end; ++from) {
    const unsigned digit = static_cast<unsigned char>(*from) - unsigned{'0'};
    if (digit > 9) break;
    if (from - at == 18) return false;
    sum = sum * 10 + digit;
  }
  if (from == at) return false;
  at = from;
  value = sum;
  return true;
}

// Reads the hexadecimal digits at at (either case), 1 to 16 of them, into value and moves at
// past them; false, at unmoved, when there is no digit there or more than 16.
inline bool plain_hex(const char*& at, const char* end, std::uint64_t& value) {
  using namespace plain_numbers_detail;
  std::uint64_t sum = 0;
  const char* from = at;
  for (; from != end; ++from) {
    const std::uint8_t digit = hex_values[static_cast<unsigned char>(*from)];
    if (digit == 0xff) break;
    if (from - at == 16) return false;
    sum = sum << 4 | digit;
  }
  if (from == at) return false;
  at = from;
  value = sum;
  return true;
}

}  // namespace amw

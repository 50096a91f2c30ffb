// random_source.h: a small seeded generator whose sequence is the same on every platform.
#pragma once

#include <cstdint>
#include <span>

namespace amw::simulate {

// splitmix64: fixed arithmetic, so one seed gives the same sample directory everywhere
// (the standard distributions differ between library implementations).
class random_source {
 public:
  explicit random_source(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // A number in [0, n); n must not be 0.
  std::uint64_t below(std::uint64_t n) { return next() % n; }

  // A number in [low, high].
  std::uint64_t between(std::uint64_t low, std::uint64_t high) {
    return low + below(high - low + 1);
  }

  bool chance(unsigned percent) { return below(100) < percent; }

  // A value in [-1, 1).
  double signed_unit() { return static_cast<double>(next() >> 11) * 0x1.0p-52 - 1.0; }

  template <typename T>
  const T& pick(std::span<const T> items) {
    return items[below(items.size())];
  }

 private:
  std::uint64_t state_;
};

}  // namespace amw::simulate

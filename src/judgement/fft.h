// fft.h: a short fast Fourier transform, radix 2, for one frame's spectrum.
#pragma once

#include <cstddef>
#include <vector>

namespace amw {

class fft_plan {
 public:
  // A plan for size points, a power of two from 4 to 4096.
  explicit fft_plan(size_t size);
  size_t size() const { return size_; }
  // Transforms the size values, their real and imaginary parts apart, in place (forward,
  // unscaled). Parts apart, the butterflies' loops are plain float arithmetic the compiler
  // vectorises.
  void transform(float* real, float* imaginary) const;

 private:
  size_t size_;
  std::vector<float> twiddle_real_, twiddle_imaginary_;  // e^(-2 pi i k / size), k < size / 2
  std::vector<unsigned> reversed_;                       // each index with its bits reversed
};

// The smallest power of two of at least count.
size_t power_of_two_from(size_t count);

}  // namespace amw

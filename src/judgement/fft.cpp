// fft.cpp: the iterative Cooley-Tukey transform, its twiddles and bit order made once a plan.
#include "judgement/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace amw {

// Computes a discrete Fourier transform in place: the constructor tabulates rotation factors and
// bit-reversed indices, then transform reorders the input and merges blocks of doubling length.
// Both steps need a power-of-two size, which the rounding up here yields: 441 gives 512, 0 gives
// 1.
size_t power_of_two_from(size_t count) {
  size_t size = 1;
  while (size < count) size <<= 1;
  return size;
}

fft_plan::fft_plan(size_t size)
    : size_(size), twiddle_real_(size / 2), twiddle_imaginary_(size / 2), reversed_(size) {
  for (size_t k = 0; k < size / 2; ++k) {
    // Each angle comes from its own k in double, so rounding errors do not build up along the
    // table.
    double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size);
    twiddle_real_[k] = static_cast<float>(std::cos(angle));
    twiddle_imaginary_[k] = static_cast<float>(std::sin(angle));
  }
  unsigned bits = 0;
  while ((size_t{1} << bits) < size) ++bits;
  for (size_t i = 0; i < size; ++i) {
    // For size 8, bits is 3 and index 3 (011) maps to 6 (110).
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < bits; ++bit)
      if (i & (size_t{1} << bit)) reversed |= 1u << (bits - 1 - bit);
    reversed_[i] = reversed;
  }
}

void fft_plan::transform(float* real, float* imaginary) const {
  // Swapping only when i is the smaller index exchanges each pair once; a second swap would undo
  // it.
  for (size_t i = 0; i < size_; ++i)
    if (i < reversed_[i]) {
      std::swap(real[i], real[reversed_[i]]);
      std::swap(imaginary[i], imaginary[reversed_[i]]);
    }
  for (size_t half = 1; half < size_; half <<= 1) {
    // One table serves every pass: at size 8 and half 2, stride 2 picks entries 0 and 2.
    const size_t stride = size_ / (2 * half);
    for (size_t start = 0; start < size_; start += 2 * half) {
      float* a_real = real + start;
      float* a_imaginary = imaginary + start;
      float* b_real = a_real + half;
      float* b_imaginary = a_imaginary + half;
      for (size_t k = 0; k < half; ++k) {
        const float w_real = twiddle_real_[k * stride];
        const float w_imaginary = twiddle_imaginary_[k * stride];
        const float t_real = w_real * b_real[k] - w_imaginary * b_imaginary[k];
        const float t_imaginary = w_real * b_imaginary[k] + w_imaginary * b_real[k];
        // b is written first because both results need the old a.
        b_real[k] = a_real[k] - t_real;
        b_imaginary[k] = a_imaginary[k] - t_imaginary;
        a_real[k] += t_real;
        a_imaginary[k] += t_imaginary;
      }
    }
  }
}

}  // namespace amw

// fft.cpp: the iterative Cooley-Tukey transform, its twiddles and bit order made once a plan.
#include "judgement/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace amw {

size_t power_of_two_from(size_t count) {
  size_t size = 1;
  while (size < count) size <<= 1;
  return size;
}

fft_plan::fft_plan(size_t size) : size_(size), twiddles_(size / 2), reversed_(size) {
  for (size_t k = 0; k < size / 2; ++k) {
    double angle = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(size);
    twiddles_[k] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
  }
  unsigned bits = 0;
  while ((size_t{1} << bits) < size) ++bits;
  for (size_t i = 0; i < size; ++i) {
    unsigned reversed = 0;
    for (unsigned bit = 0; bit < bits; ++bit)
      if (i & (size_t{1} << bit)) reversed |= 1u << (bits - 1 - bit);
    reversed_[i] = reversed;
  }
}

void fft_plan::transform(std::complex<float>* values) const {
  for (size_t i = 0; i < size_; ++i)
    if (i < reversed_[i]) std::swap(values[i], values[reversed_[i]]);
  for (size_t half = 1; half < size_; half <<= 1) {
    const size_t stride = size_ / (2 * half);
    for (size_t start = 0; start < size_; start += 2 * half) {
      for (size_t k = 0; k < half; ++k) {
        const std::complex<float> w = twiddles_[k * stride];
        std::complex<float>& a = values[start + k];
        std::complex<float>& b = values[start + k + half];
        // The product written out: std::complex's operator* checks for infinities.
        const std::complex<float> t{w.real() * b.real() - w.imag() * b.imag(),
                                    w.real() * b.imag() + w.imag() * b.real()};
        b = a - t;
        a += t;
      }
    }
  }
}

}  // namespace amw

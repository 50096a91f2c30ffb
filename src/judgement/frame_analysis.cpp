// frame_analysis.cpp: the measures of one frame.
#include "judgement/frame_analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace amw {
namespace {

constexpr double frame_seconds = 0.02;
constexpr double autocorrelation_rate = 8000;  // Hz: enough for pitch and its harmonics
constexpr double lowest_pitch = 70, highest_pitch = 400;

size_t bin_of(double hz, double bin_hz) { return static_cast<size_t>(std::lround(hz / bin_hz)); }

}  // namespace

frame_analyser::frame_analyser(uint32_t sample_rate)
    : frame_length_(static_cast<size_t>(std::lround(sample_rate * frame_seconds))),
      bin_hz_(static_cast<double>(sample_rate) /
              static_cast<double>(power_of_two_from(frame_length_))),
      plan_(power_of_two_from(frame_length_)),
      window_(frame_length_),
      real_(plan_.size()),
      imaginary_(plan_.size()),
      power_(plan_.size() / 2 + 1) {
  for (size_t i = 0; i < frame_length_; ++i)
    window_[i] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                                static_cast<double>(frame_length_ - 1)));
  const size_t last_bin = power_.size() - 1;
  flat_from_ = bin_of(300, bin_hz_);
  flat_to_ = std::min(bin_of(3400, bin_hz_) + 1, last_bin);
  peaks_from_ = bin_of(150, bin_hz_);
  peaks_to_ = std::min(bin_of(3800, bin_hz_) + 1, last_bin);
  // A Hann window's main lobe reaches two resolution widths (the rate over the frame's
  // length) each side; zero-padding makes each of those more than one bin.
  peak_half_width_ = static_cast<size_t>(
      std::ceil(2.0 * static_cast<double>(plan_.size()) / static_cast<double>(frame_length_)));
  decimation_ = std::max<size_t>(1, static_cast<size_t>(sample_rate / autocorrelation_rate));
  const double rate = static_cast<double>(sample_rate) / static_cast<double>(decimation_);
  shortest_lag_ = static_cast<size_t>(rate / highest_pitch);
  longest_lag_ = static_cast<size_t>(std::ceil(rate / lowest_pitch));
  // Each half, the frame before and this one, in whole groups: 2 * (n / d), never 2n / d, which
  // is odd when a frame's samples do not divide evenly (441 at 22.05 kHz) and reads past it.
  decimated_.resize(2 * (frame_length_ / decimation_));
  energy_before_.resize(decimated_.size() + 1);
}

float frame_analyser::level_db(const float* frame) const {
  float lanes[8] = {};
  size_t i = 0;
  for (; i + 8 <= frame_length_; i += 8)
    for (size_t lane = 0; lane < 8; ++lane) lanes[lane] += frame[i + lane] * frame[i + lane];
  double sum = 0;
  for (; i < frame_length_; ++i) sum += frame[i] * frame[i];
  for (float lane : lanes) sum += lane;
  double mean = sum / static_cast<double>(frame_length_);
  return mean < 1e-12 ? -120.0f : static_cast<float>(10.0 * std::log10(mean));
}

void frame_analyser::take_spectrum(const float* frame) {
  for (size_t i = 0; i < frame_length_; ++i) real_[i] = frame[i] * window_[i];
  std::fill(real_.begin() + static_cast<std::ptrdiff_t>(frame_length_), real_.end(), 0.0f);
  std::fill(imaginary_.begin(), imaginary_.end(), 0.0f);
  plan_.transform(real_.data(), imaginary_.data());
  for (size_t k = 0; k < power_.size(); ++k)
    power_[k] = real_[k] * real_[k] + imaginary_[k] * imaginary_[k];
}

float frame_analyser::flatness() const {
  const size_t count = flat_to_ - flat_from_;
  double sum = 0;
  for (size_t k = flat_from_; k < flat_to_; ++k) sum += power_[k];
  if (count == 0 || sum <= 0) return 1.0f;  // nothing in the band: as flat as silence
  const double mean = sum / static_cast<double>(count);
  // The geometric mean from products of a few ratios to the mean at a time, so that a frame
  // takes a handful of logarithms rather than one a bin; the floor keeps a zero bin finite.
  constexpr size_t product_length = 16;
  double log_sum = 0, product = 1;
  size_t in_product = 0;
  for (size_t k = flat_from_; k < flat_to_; ++k) {
    product *= power_[k] / mean + 1e-7;
    if (++in_product == product_length) {
      log_sum += std::log(product);
      product = 1;
      in_product = 0;
    }
  }
  log_sum += std::log(product);
  return static_cast<float>(std::exp(log_sum / static_cast<double>(count)));
}

spectral_peaks frame_analyser::peaks() const {
  double total = 0;
  size_t highest = peaks_from_;
  for (size_t k = peaks_from_; k < peaks_to_; ++k) {
    total += power_[k];
    if (power_[k] > power_[highest]) highest = k;
  }
  spectral_peaks found;
  if (total <= 0) return found;
  auto around = [&](size_t bin, size_t& from, size_t& to) {
    from = bin > peaks_from_ + peak_half_width_ ? bin - peak_half_width_ : peaks_from_;
    to = std::min(bin + peak_half_width_ + 1, peaks_to_);
    double sum = 0;
    for (size_t k = from; k < to; ++k) sum += power_[k];
    return sum;
  };
  size_t main_from, main_to;
  double main_energy = around(highest, main_from, main_to);
  size_t next = peaks_from_;
  bool any = false;
  for (size_t k = peaks_from_; k < peaks_to_; ++k)
    if ((k < main_from || k >= main_to) && (!any || power_[k] > power_[next])) {
      next = k;
      any = true;
    }
  double next_energy = 0;
  if (any) {
    size_t from, to;
    next_energy = around(next, from, to);
    // Its neighbourhood may reach into the main peak's: count those bins once.
    for (size_t k = std::max(from, main_from); k < std::min(to, main_to); ++k)
      next_energy -= power_[k];
  }
  found.main_bin = static_cast<int>(highest);
  found.second_bin = any && next_energy > 0.1 * total ? static_cast<int>(next) : -1;
  found.share = static_cast<float>((main_energy + next_energy) / total);
  return found;
}

float frame_analyser::periodicity(const float* previous, const float* frame) {
  const size_t count = decimated_.size();
  const size_t half = count / 2;
  for (size_t i = 0; i < count; ++i) {
    const float* from = (i < half ? previous + i * decimation_ : frame + (i - half) * decimation_);
    float sum = 0;
    for (size_t j = 0; j < decimation_; ++j) sum += from[j];
    decimated_[i] = sum;
  }
  // The energies of the two overlapping parts at each lag come from running sums, so that
  // each lag costs one product sum.
  energy_before_[0] = 0;
  for (size_t i = 0; i < count; ++i)
    energy_before_[i + 1] = energy_before_[i] + decimated_[i] * decimated_[i];
  const size_t longest = std::min(longest_lag_, count / 2);
  float best = 0;
  for (size_t lag = shortest_lag_; lag <= longest; ++lag) {
    // Eight sums side by side, which the compiler keeps in one vector register.
    float lanes[8] = {};
    const size_t overlap = count - lag;
    size_t i = 0;
    for (; i + 8 <= overlap; i += 8)
      for (size_t lane = 0; lane < 8; ++lane)
        lanes[lane] += decimated_[i + lane] * decimated_[i + lane + lag];
    float cross = 0;
    for (; i < overlap; ++i) cross += decimated_[i] * decimated_[i + lag];
    for (float lane : lanes) cross += lane;
    const float head = energy_before_[count - lag];
    const float tail = energy_before_[count] - energy_before_[lag];
    if (head > 0 && tail > 0) best = std::max(best, cross / std::sqrt(head * tail));
  }
  return best;
}

}  // namespace amw

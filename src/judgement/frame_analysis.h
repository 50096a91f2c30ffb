// frame_analysis.h: what one 20 ms frame of a recording holds: its level, how flat its
// spectrum is, how much of it one or two spectral peaks hold, and whether it is voiced.
//
// The level costs a sum of squares; the spectrum one short FFT (a Hann window, zero-padded to
// a power of two); the voicing an autocorrelation over the frame and the one before, taken at
// about 8 kHz whatever the sample rate. The caller asks for the dearer measures only where
// the cheaper ones leave the frame in doubt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "judgement/fft.h"

namespace amw {

// The frame's strongest spectral peaks: the bins of the highest one and of the next one
// outside it (-1 when that holds almost nothing), and the share of the band's energy the
// two hold together.
struct spectral_peaks {
  int main_bin = -1;
  int second_bin = -1;
  float share = 0;
};

class frame_analyser {
 public:
  explicit frame_analyser(uint32_t sample_rate);

  // Samples in one frame: 20 ms.
  size_t frame_length() const { return frame_length_; }
  // The width of one spectrum bin, in Hz.
  double bin_hz() const { return bin_hz_; }

  // The frame's mean power in dB of full scale (-120 for digital silence).
  float level_db(const float* frame) const;

  // The frame's spectrum, kept for the two questions below.
  void take_spectrum(const float* frame);
  // Spectral flatness over the telephone band (300-3400 Hz): the geometric mean of the power
  // over its arithmetic mean, near 0.56 for white noise and far lower for speech or a tone.
  float flatness() const;
  // The two strongest peaks from 150 to 3800 Hz and the energy they hold.
  spectral_peaks peaks() const;

  // Whether the previous frame and this one, taken together, repeat with a pitch of 70 to
  // 400 Hz: the highest normalised autocorrelation at those lags.
  float periodicity(const float* previous, const float* frame);

 private:
  size_t frame_length_;
  double bin_hz_;
  fft_plan plan_;
  std::vector<float> window_;
  std::vector<float> real_, imaginary_;
  std::vector<float> power_;
  size_t flat_from_, flat_to_;    // bins of the flatness band, [from, to)
  size_t peaks_from_, peaks_to_;  // bins of the peak band
  size_t peak_half_width_;        // bins each side of a peak that a pure tone spreads into
  size_t decimation_;             // samples averaged into one for the autocorrelation
  size_t shortest_lag_, longest_lag_;
  std::vector<float> decimated_;
  std::vector<float> energy_before_;  // the decimated samples' squares summed up to each index
};

}  // namespace amw

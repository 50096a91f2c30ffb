// tone_runs.cpp: a run of tonal frames with the same peaks, held until its verdict is known.
#include "judgement/tone_runs.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace amw {
namespace {

// Whether two peak bins are the same tone's: a tone between two bins, or two tones beating,
// moves the highest bin by one.
bool near(int one, int other) { return one >= 0 && other >= 0 && std::abs(one - other) <= 1; }

}  // namespace

tone_runs::tone_runs(float share, float steady_db, settle_function settle)
    : share_(share), steady_db_(steady_db), settle_(std::move(settle)) {}

bool tone_runs::continues(const spectral_peaks& peaks) const {
  // Of a pair of equal tones either may be the higher in a frame.
  return near(peaks.main_bin, last_.main_bin) || near(peaks.main_bin, last_.second_bin) ||
         near(peaks.second_bin, last_.main_bin);
}

void tone_runs::release(bool tone) {
  for (size_t i = 0; i < held_count_; ++i) settle_({held_[i].index, tone, held_[i].sound});
  held_count_ = 0;
}

void tone_runs::take(size_t index, float level_db, const spectral_peaks* peaks, frame_sound sound) {
  const bool tonal = peaks && peaks->share >= share_;
  if (!tonal || (run_ > 0 && !continues(*peaks))) {
    release(false);
    run_ = 0;
  }
  if (!tonal) {
    settle_({index, false, sound});
    return;
  }
  if (run_ == 0) lowest_db_ = highest_db_ = level_db;
  if (run_ < frames_of_a_tone) {
    lowest_db_ = std::min(lowest_db_, level_db);
    highest_db_ = std::max(highest_db_, level_db);
    if (highest_db_ - lowest_db_ > steady_db_) {
      // Not steady: the run starts anew from this frame.
      release(false);
      run_ = 0;
      lowest_db_ = highest_db_ = level_db;
    }
  }
  last_ = *peaks;
  ++run_;
  if (run_ < frames_of_a_tone) {
    held_[held_count_++] = {index, sound};
    return;
  }
  release(true);
  settle_({index, true, sound});
}

void tone_runs::finish() {
  release(false);
  run_ = 0;
}

}  // namespace amw

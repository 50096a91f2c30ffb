// speech_decision.h: the noise floor of a recording, its speech frames counted, and the label
// they add up to.
//
// The floor is the level that a tenth of the recording's frames stay under: a caller's
// pauses, a line's hiss, or the silence around a tone. It is measured on a first reading of
// the levels alone, so that speech at the very start is measured against the same floor as
// speech after a minute of noise. A frame is speech-like when it stands clear of the floor, is
// voiced or not spectrally flat, and is no part of a steady tone; speech is such frames three
// or more in a row (60 ms, shorter than any syllable), so that the click where a tone stops
// or a crackle on the line does not count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "judgement/recording_judgement.h"
#include "judgement/tone_runs.h"

namespace amw {

// The thresholds, chosen on the labelled set of recordings (docs/decisions.md says why).
struct judgement_thresholds {
  float audible_db = -60;       // below this a frame is a line's silence, never analysed
  float clear_of_floor_db = 6;  // how far above the floor a speech frame must be
  float noisy_floor_db = -55;   // a floor above this is noise, not silence
  float flat = 0.3f;            // flatness from which a frame is noise unless voiced
  float voiced = 0.6f;          // periodicity from which a frame is voiced
  float tone_share = 0.97f;     // peak share from which a frame is tonal
  float tone_steady_db = 1;     // how far the levels of a tone's first frames may lie apart
  size_t speech_run = 3;        // speech-like frames in a row that count as speech
  int64_t message_speech_ms = 480;
};
inline constexpr judgement_thresholds thresholds;

// The levels of a first reading, as a histogram of half-decibel steps.
class noise_floor {
 public:
  void take(float level_db);
  // The level under which a tenth of the frames stay (the lowest level when none came).
  float level() const;

 private:
  static constexpr int steps = 260;  // -130 dB to 0 dB
  uint32_t counts_[steps] = {};
  uint64_t frames_ = 0;
};

// The frames of the second reading, tallied.
class speech_tally {
 public:
  void take(const settled_frame& frame);
  // The judgement of frames of frame_ms each, given the floor (for silence against noise),
  // once every frame was taken.
  recording_judgement decide(double frame_ms, float floor_db);

 private:
  void end_run();

  size_t speech_ = 0, tone_ = 0, noise_ = 0;
  size_t first_speech_ = 0, last_speech_ = 0;
  size_t run_ = 0, run_first_ = 0, run_last_ = 0;  // speech-like frames not yet counted
};

}  // namespace amw

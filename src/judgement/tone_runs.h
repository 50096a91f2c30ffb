// tone_runs.h: steady tones told from the frames around them.
//
// A tone, whatever the country or the machine that sends it (dial, busy and ringback tones,
// a beep, special information tones, DTMF pairs, a fax's 1100 Hz, an answer tone's 2100 Hz),
// is one or two spectral peaks that hold nearly all of a frame's energy and stay where they
// are, at one level: three such frames (60 ms) in a row make a tone, and it lasts as long as
// its peaks hold. A voiced sound can put as much of its energy into two harmonics for a
// moment (a synthetic voice does so often), but its level moves from frame to frame while a
// tone's stays within a fraction of a decibel. A frame's verdict waits until its run is
// either long enough or broken: at most two frames are held back.
#pragma once

#include <cstddef>
#include <functional>

#include "judgement/frame_analysis.h"

namespace amw {

// What a frame is, tones aside: below a line's silence, some sound, or like speech.
enum class frame_sound { quiet, sound, speech_like };

// A frame whose tone verdict is known: its index, whether it is part of a steady tone, and
// what the caller said of it when it came.
struct settled_frame {
  size_t index;
  bool tone;
  frame_sound sound;
};

class tone_runs {
 public:
  using settle_function = std::function<void(const settled_frame&)>;
  // share: the part of a frame's energy its two peaks must hold to be tonal; steady_db: how
  // far the levels of a tone's first frames may lie apart.
  tone_runs(float share, float steady_db, settle_function settle);

  // The next frame: its level and the peaks of its spectrum, or none (a frame not analysed)
  // when absent.
  void take(size_t index, float level_db, const spectral_peaks* peaks, frame_sound sound);
  // Settles the frames still held at the end of the recording.
  void finish();

  static constexpr size_t frames_of_a_tone = 3;

 private:
  bool continues(const spectral_peaks& peaks) const;
  void release(bool tone);

  float share_;
  float steady_db_;
  settle_function settle_;
  spectral_peaks last_;                   // the run's latest frame
  size_t run_ = 0;                        // frames in the current run of tonal frames
  float lowest_db_ = 0, highest_db_ = 0;  // the levels of the run's frames until it is a tone
  struct held_frame {
    size_t index;
    frame_sound sound;
  };
  held_frame held_[frames_of_a_tone - 1];
  size_t held_count_ = 0;
};

}  // namespace amw

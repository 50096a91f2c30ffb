// speech_decision.cpp: the floor's percentile and the tally's label and reason.
#include "judgement/speech_decision.h"

#include <algorithm>
#include <cmath>

namespace amw {

void noise_floor::take(float level_db) {
  // Half-decibel steps up from -130 dB: -60 dB falls in step 140. Levels outside the range count
  // in the first or last step.
  int step = static_cast<int>(std::floor((level_db + 130.0f) * 2.0f));
  ++counts_[std::clamp(step, 0, steps - 1)];
  ++frames_;
}

float noise_floor::level() const {
  // A tenth, rounded up: 25 frames want 3. The result is the upper edge of the step reached, so
  // step 140 gives -59.5 dB.
  uint64_t wanted = (frames_ + 9) / 10, seen = 0;
  for (int step = 0; step < steps; ++step) {
    seen += counts_[step];
    if (seen >= wanted && seen > 0) return static_cast<float>(step + 1) / 2.0f - 130.0f;
  }
  return -130.0f;
}

void speech_tally::end_run() {
  if (run_ >= thresholds.speech_run) {
    // Set by the first run that counts; later runs move only the end.
    if (speech_ == 0) first_speech_ = run_first_;
    last_speech_ = run_last_;
    speech_ += run_;
  } else {
    noise_ += run_;  // sound, too short for a syllable
  }
  run_ = 0;
}

void speech_tally::take(const settled_frame& frame) {
  if (!frame.tone && frame.sound == frame_sound::speech_like) {
    if (run_ == 0) run_first_ = frame.index;
    run_last_ = frame.index;
    ++run_;
    return;
  }
  // Any other frame breaks the run; a quiet one is counted nowhere.
  end_run();
  if (frame.tone)
    ++tone_;
  else if (frame.sound == frame_sound::sound)
    ++noise_;
}

recording_judgement speech_tally::decide(double frame_ms, float floor_db) {
  // A recording that stops amid speech leaves its last run open.
  end_run();
  recording_judgement judged;
  judged.speech_ms = std::llround(static_cast<double>(speech_) * frame_ms);
  if (speech_ > 0) {
    judged.speech_start_ms = std::llround(static_cast<double>(first_speech_) * frame_ms);
    // The end of the last frame, not its start: at 20 ms a frame, index 49 gives 1000 ms.
    judged.speech_end_ms = std::llround(static_cast<double>(last_speech_ + 1) * frame_ms);
  }
  if (judged.speech_ms >= thresholds.message_speech_ms) {
    judged.label = recording_label::message;
    judged.reason = recording_reason::speech;
    return judged;
  }
  judged.label = recording_label::no_message;
  // Any speech outranks tones and noise, and a tie between those two goes to tone.
  if (speech_ > 0)
    judged.reason = recording_reason::short_speech;
  else if (tone_ > 0 && tone_ >= noise_)
    judged.reason = recording_reason::tone;
  else if (noise_ > 0 || floor_db > thresholds.noisy_floor_db)
    judged.reason = recording_reason::noise;
  else
    judged.reason = recording_reason::silence;
  return judged;
}

}  // namespace amw

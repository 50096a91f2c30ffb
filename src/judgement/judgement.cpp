// judgement.cpp: a recording read twice, as a stream: its levels for the floor, then its
// frames for speech and tones.
#include "judgement/judgement.h"

#include <cmath>
#include <utility>
#include <vector>

#include "judgement/frame_analysis.h"
#include "judgement/speech_decision.h"
#include "judgement/tone_runs.h"
#include "judgement/wav_reader.h"

namespace amw {
namespace {

recording_judgement unreadable(std::string problem) {
  recording_judgement judged;
  judged.label = recording_label::message;
  judged.reason = recording_reason::unreadable;
  judged.problem = std::move(problem);
  return judged;
}

recording_judgement empty() {
  recording_judgement judged;
  judged.label = recording_label::no_message;
  judged.reason = recording_reason::empty;
  return judged;
}

// Calls take(frame, previous) for each whole frame of the reader's samples, and returns the
// number of samples read, the last partial frame's included.
template <typename take_function>
uint64_t each_frame(wav_reader& reader, size_t frame_length, take_function take) {
  // previous starts as zeros, so at the first call it is no real frame, and take has to allow for
  // that itself.
  std::vector<float> frame(frame_length), previous(frame_length);
  uint64_t samples = 0;
  for (;;) {
    size_t filled = 0;
    while (filled < frame_length) {
      size_t got = reader.read(frame.data() + filled, frame_length - filled);
      if (got == 0) break;
      filled += got;
    }
    samples += filled;
    // A short frame means the data ended. When the samples fill the last frame exactly, one more
    // pass reads 0 and ends here.
    if (filled < frame_length) return samples;
    take(frame.data(), previous.data());
    frame.swap(previous);
  }
}

}  // namespace

recording_judgement judge_recording(const std::string& path) {
  float floor_db;
  {
    wav_reader levels(path);
    // The state is checked before the analyser is made, since the sample rate stays 0 until a fmt
    // chunk is accepted.
    if (levels.state() == wav_reader::header::unreadable) return unreadable(levels.problem());
    if (levels.state() == wav_reader::header::empty) return empty();
    frame_analyser analyser(levels.format().sample_rate);
    noise_floor floor;
    uint64_t samples = each_frame(levels, analyser.frame_length(), [&](const float* frame, auto) {
      floor.take(analyser.level_db(frame));
    });
    // A failed read ends the data just as the end of the file does, so this must come before the
    // test for no samples.
    if (levels.failed()) return unreadable("cannot be read");
    // A recording shorter than one frame passes this test: no level reaches the floor, which is
    // then -130 dB, and the judgement is silence with the true length.
    if (samples == 0) return empty();
    floor_db = floor.level();
  }

  wav_reader reader(path);
  if (reader.state() != wav_reader::header::readable) return unreadable("changed while judged");
  const uint32_t rate = reader.format().sample_rate;
  frame_analyser analyser(rate);
  speech_tally tally;
  size_t index = 0;
  tone_runs tones(thresholds.tone_share, thresholds.tone_steady_db,
                  [&](const settled_frame& frame) { tally.take(frame); });
  const float clear_db = floor_db + thresholds.clear_of_floor_db;
  uint64_t samples =
      each_frame(reader, analyser.frame_length(), [&](const float* frame, const float* previous) {
        const float level = analyser.level_db(frame);
        // Null peaks break off a run of tonal frames. The index still advances, since the tally
        // turns it into times.
        if (level <= thresholds.audible_db) {
          tones.take(index++, level, nullptr, frame_sound::quiet);
          return;
        }
        analyser.take_spectrum(frame);
        const spectral_peaks peaks = analyser.peaks();
        // Periodicity is worked out only for a clear frame that is spectrally flat, and not for
        // the first, whose previous is all zeros.
        const bool speech_like =
            level > clear_db &&
            (analyser.flatness() < thresholds.flat ||
             (index > 0 && analyser.periodicity(previous, frame) >= thresholds.voiced));
        tones.take(index++, level, &peaks,
                   speech_like ? frame_sound::speech_like : frame_sound::sound);
      });
  // Up to two frames may still be held back, and they must reach the tally before it decides.
  tones.finish();
  if (reader.failed()) return unreadable("cannot be read");
  const double frame_ms = 1000.0 * static_cast<double>(analyser.frame_length()) / rate;
  recording_judgement judged = tally.decide(frame_ms, floor_db);
  judged.length_ms = std::llround(static_cast<double>(samples) * 1000.0 / rate);
  return judged;
}

}  // namespace amw

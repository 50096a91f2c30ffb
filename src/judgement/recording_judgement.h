// recording_judgement.h: what the judgement says of a recording, its label and its reason, with
// their words for logs and files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace amw {

enum class recording_label { message, no_message };

// Why a recording got its label. Each has a word of its own, for logs and files.
enum class recording_reason {
  speech,        // message: enough speech
  unreadable,    // message: a file or format that cannot be read, so judged in doubt
  empty,         // no message: no samples at all
  short_speech,  // no message: some speech, less than the threshold
  tone,          // no message: steady tones above all
  noise,         // no message: sound, neither speech nor tone
  silence,       // no message: nothing above the silence of a line
};

struct recording_judgement {
  recording_label label = recording_label::message;
  recording_reason reason = recording_reason::unreadable;
  int64_t length_ms = 0;        // the samples read, as time
  int64_t speech_ms = 0;        // the speech found in all
  int64_t speech_start_ms = 0;  // the start of its first speech frame (0 when none)
  int64_t speech_end_ms = 0;    // the end of its last speech frame (0 when none)
  // For an unreadable file: what it is ("format 85, 0 bits, 8000 Hz, 1 channels", "no RIFF
  // WAVE header"), so that a caller can tell each format once.
  std::string problem;
};

// "message" or "no message".
std::string_view label_word(recording_label label);
// "speech", "unreadable", "empty", "short speech", "tone", "noise" or "silence".
std::string_view reason_word(recording_reason reason);

}  // namespace amw

// judgement.h: whether a recording holds a message, decided by listening to it.
//
// Many recordings on a private line hold nothing: the caller hung up at the greeting, the line
// carried a busy tone, a fax machine called, or silence ran until the machine stopped. The
// judgement reads the recording's WAV file once, as a stream, and finds its speech: 20 ms
// frames above the recording's own noise floor that are voiced or not spectrally flat, and
// not part of a steady tone. Less than half a second of speech in all is no message; in doubt
// (a file it cannot read) it is a message, since a message taken for nothing is the costly
// mistake.
//
// It stands on the platform layer alone: no request, no configuration, no call files. What
// the judgement is used for (the calls list, the mail) is its callers' business.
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

// Judges the recording at path. Never throws for what the file holds; a file that cannot be
// opened or read is unreadable.
recording_judgement judge_recording(const std::string& path);

// "message" or "no message".
std::string_view label_word(recording_label label);
// "speech", "unreadable", "empty", "short speech", "tone", "noise" or "silence".
std::string_view reason_word(recording_reason reason);

}  // namespace amw

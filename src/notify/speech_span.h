// speech_span.h: the part of a recording in which its judgement found speech, as a WAV file of
// its own for the transcription command.
//
// The engine is given only what was judged to be speech, with a short margin on each side, so
// trailing silence, a busy tone or the machine's beep give it nothing to invent words from. The
// recording is decoded by the judgement's reader (every format it takes) and written as 16-bit
// PCM, one channel, at the recording's own rate.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace amw {

// Taken on each side of the speech found: the judgement's frames are 20 ms, and a word's first
// consonant or last breath may lie just outside them.
inline constexpr std::chrono::milliseconds speech_margin{200};

// What was written: the samples, and their rate.
struct written_span {
  std::uint64_t samples = 0;
  std::uint32_t sample_rate = 0;
};

// Writes [start_ms - margin, end_ms + margin] of the recording, clipped to it, to the
// descriptor (a new, empty file) as a WAV file; false when the recording cannot be read or the
// file cannot be written (errno then says why, or 0 for a recording the reader refuses).
[[nodiscard]] bool write_speech_span(const std::string& recording, std::int64_t start_ms,
                                     std::int64_t end_ms, int descriptor, written_span& written);

}  // namespace amw

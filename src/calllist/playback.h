// playback.h: sending a recording to the browser, as WAV or as MP3 made on first request.
#pragma once

#include <string>
#include <string_view>

#include "common/request_context.h"

namespace amw {

enum class sound_form { wav, mp3 };

// Writes the audio header for the call number and then, when the call may be played, the
// bytes of its sound file. For the MP3 form a missing MP3 file is first made from the WAV
// file with the configured encoder.
void play_call(request_context& context, sound_form form, std::string_view call_number);

// The encoder's output while an MP3 is being made: hidden from every listing, and ending in
// .mp3 for encoders that choose the format by the name.
std::string mp3_work_file(const std::string& directory, std::string_view call_number);

// The handlers of "playwave" and "play_mp3": "=" and the call number after the key.
outcome play_wave(request_context& context, const form_fields& input);
outcome play_mp3(request_context& context, const form_fields& input);

}  // namespace amw

// playback.h: sending a recording to the browser, as WAV or as MP3 made on first request.
#pragma once

#include <string>
#include <string_view>

#include "web/outcome.h"
#include "web/request_context.h"

namespace amw {

enum class sound_form { wav, mp3 };
// Played in the page (inline, named by the call number) or saved (attachment, named by the
// call's day, minute and caller: download_name.h).
enum class sound_use { play, download };

// Answers with the call's sound file, whole or the one part the Range header asks for (206,
// or 416 past its end), when the call may be played; otherwise with the page that says it
// cannot be, and no encoder runs. For the MP3 form a missing MP3 file is first made from the
// WAV file with the configured encoder; a failed run is told with the warning line.
outcome play_call(request_context& context, sound_form form, std::string_view call_number,
                  sound_use use = sound_use::play);

// The handlers of "playwave" and "play_mp3": "=" and the call number after the key.
outcome play_wave(request_context& context, const form_fields& input);
outcome play_mp3(request_context& context, const form_fields& input);
// The handler of "download": the recording in the form playback gives it, as an attachment.
outcome download_call(request_context& context, const form_fields& input);

}  // namespace amw

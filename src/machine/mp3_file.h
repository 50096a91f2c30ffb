// mp3_file.h: making a call's MP3 file from its recording with the configured encoder, once.
//
// Playback and amw_notify both need the MP3 of a new recording. Both make it here, under one
// lock per directory, into one hidden work file renamed in only after the encoder's exit code
// 0: whoever comes second waits and finds the finished file, and a failed run leaves no
// broken MP3 behind.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell.h"
#include "store/activity_log.h"

namespace amw {

// The encoder's output while an MP3 is being made: hidden from every listing, and ending in
// .mp3 for encoders that choose the format by the name.
std::string mp3_work_file(const std::string& directory, std::string_view call_number);

enum class mp3_made {
  ready,             // the MP3 file is there (made now, or by whoever held the lock)
  not_made,          // nothing to send: the reason is logged
  ended_abnormally,  // the encoder ended by a signal; whatever MP3 is there may be used
  stopped,           // the run was stopped (the request ended, the service was stopped)
};

// Makes directory + "CALL" + call number + ".mp3" from the call's WAV file with the encoder
// command line (the two file names shell-quoted after it), unless it exists once the lock is
// held; streams say where the encoder's streams go. Each step is logged.
[[nodiscard]] mp3_made make_mp3_file(activity_log& log, const std::string& encoder,
                                     const std::string& directory, const std::string& call_number,
                                     const command_streams& streams = {});

}  // namespace amw

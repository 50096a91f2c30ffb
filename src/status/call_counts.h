// call_counts.h: the counts of a call directory, the same for the status line and its JSON.
#pragma once

#include <cstdint>
#include <string>

#include "config/web_config.h"
#include "machine/judged_calls.h"

namespace amw {

struct call_counts {
  int32_t voice_calls = 0;
  int32_t recordings = 0;
  int32_t unheard_recordings = 0;
  int32_t heard_recordings = 0;
  int32_t unheard_no_message = 0;  // of the unheard, those judged to hold no message
  int32_t data_calls = 0;
  // The latest date and time of the index lines as "YYYY-MM-DDTHH:MM:SS"; empty when no call
  // has a date and time of the machine's form ("DD.MM.YYYY", "HH:MM:SS" or "HH:MM").
  std::string newest;
};

// Counts the calls of the directory: every voice call, those with a recording (unheard and
// heard), and every other call as data; with_newest also finds the newest date and time, and
// judged, where given, the unheard recordings judged to hold no message.
call_counts count_calls(const std::string& directory, bool with_newest = false,
                        judged_calls* judged = nullptr);

// The directory a status query counts: the trashcan's for "trashcan=yes", else the data
// directory's; empty for the trashcan when none is configured (then nothing is counted).
std::string counted_directory(const web_config& settings, bool trashcan);

}  // namespace amw

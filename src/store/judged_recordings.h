// judged_recordings.h: the file in which amw_notify keeps what each recording holds.
//
// amw_notify judges each settled recording once and keeps the result here, by the call's
// identity (machine/call_identity.h), so that no recording is read twice; the calls list and
// amw_status only read it. It lives in the data directory beside the notifier's state file and
// is made whole or not at all: written as a new file and renamed over the old one. It reads as
// damaged unless its first line is the header and its last line counts its recording lines.
//
//   amw_judged 1
//   judged no_message tone 4020 0 0 0007\x1f25.12.2026\x1f09:00:00\x1fAnna\x1f48044
//          (label, reason, length, start and end of the speech in ms, the call's identity)
//   end 1
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "judgement/judgement.h"

namespace amw {

inline constexpr std::string_view judged_recordings_name = "amw_judged.dat";
inline constexpr std::string_view judged_recordings_header = "amw_judged 1";

// What is kept of a judgement: its label and reason, the recording's length and where its
// speech begins and ends.
struct stored_judgement {
  recording_label label = recording_label::message;
  recording_reason reason = recording_reason::unreadable;
  std::int64_t length_ms = 0;
  std::int64_t speech_start_ms = 0;
  std::int64_t speech_end_ms = 0;
  bool operator==(const stored_judgement& other) const = default;
};

stored_judgement stored(const recording_judgement& judgement);

// The judgements by the identity of their call.
using judged_recordings = std::unordered_map<std::string, stored_judgement>;

struct loaded_judgements {
  judged_recordings judged;
  bool damaged = false;  // there, but not a whole file: read as empty, so judged anew
};

// Reads the file of the data directory; nothing judged when there is none.
[[nodiscard]] loaded_judgements read_judged_recordings(const std::string& data_directory);

// Replaces the file with these judgements. A failed write throws io_error, the file as it was.
void save_judged_recordings(const std::string& data_directory, const judged_recordings& judged);

}  // namespace amw

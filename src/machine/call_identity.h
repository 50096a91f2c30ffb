// call_identity.h: what tells one call from every other, whatever is done to its files.
//
// A call is its call number, its date, its time with seconds, its caller and the size in
// bytes of its recording. A number the machine reuses after a delete, even for the same caller
// within the same minute, comes with another time or another recording, so it is a new call;
// a call without a four-digit number has its index file's name in place of the number, so two
// such calls are two. A heard flag that changes, a move to the trashcan and back, a restore
// from a backup leave every part as it was: nothing of the identity is the file's inode, its
// directory or when it was first seen. What is kept of a call beside the machine's files (the
// notifier's marks, and what is judged or transcribed of its recording) is kept by this text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/call_index.h"

namespace amw {

// The size of a call's recording (its WAV file in the directory) as the identity takes it;
// nothing for a call that has none (no four-digit number, no recording time, no WAV file).
[[nodiscard]] std::optional<std::uint64_t> recording_size(const std::string& directory,
                                                          const call_record& record);

// The identity's text: the call number (or the index file's name), date, time, caller and the
// recording's size in decimal (empty without one), separated by 0x1F, which no line holds.
std::string call_identity(const call_record& record, std::string_view index_name,
                          std::optional<std::uint64_t> recording_bytes);
// The same into a string whose room is reused, for a scan of many calls.
void form_call_identity(const call_record& record, std::string_view index_name,
                        std::optional<std::uint64_t> recording_bytes, std::string& identity);

// The parts of an identity's text, in their order.
enum class identity_part { number, date, time, caller, recording_size };

// One part of an identity's text as written (empty when the text has fewer parts): the number
// or index file's name, the date, the time, the caller, or the recording's size in decimal.
[[nodiscard]] std::string_view identity_part_of(std::string_view identity, identity_part part);

}  // namespace amw

// transcribed_calls.h: what the transcription made of the recordings, as the calls list reads
// it.
//
// A recording's transcript is found in the data directory's amw_transcripts/ by its call's
// identity (formed as for its judgement), whatever directory the call is in: a call keeps it in
// the trashcan and back. Only a made transcript counts; one that waits or failed, a damaged
// file, and every call while the folder is missing look as a call without one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "machine/call_index.h"

namespace amw {

class transcribed_calls {
 public:
  // Looks once whether the folder is there: without it no call's file is looked for.
  explicit transcribed_calls(const std::string& data_directory);

  [[nodiscard]] bool any() const { return folder_present_; }
  const std::string& data_directory() const { return data_directory_; }

  // The identity of a recording of the directory under which its transcript is kept; nothing
  // for a call that is no recording or has no recording on disk. Valid until the next call.
  [[nodiscard]] const std::string* identity_of(const std::string& directory,
                                               const call_record& record, call_kind kind);

  // The text of the recording's made transcript; empty for none. Valid until the next call.
  [[nodiscard]] std::string_view text_of(const std::string& directory, const call_record& record,
                                         call_kind kind);

 private:
  std::string data_directory_;
  bool folder_present_;
  std::string identity_;  // each call's identity formed into the same room
  std::string text_;
};

// The identity of the call of that number in the directory as its transcript is kept; nothing
// for a call without a recording on disk (it has no transcript).
[[nodiscard]] std::optional<std::string> transcript_identity(const std::string& directory,
                                                             std::string_view call_number);

}  // namespace amw

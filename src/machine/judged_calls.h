// judged_calls.h: what amw_notify found in the recordings, as the calls list and amw_status
// read it.
//
// The judgements stay in the data directory's file whatever directory the calls are in: a call
// keeps its identity in the trashcan and back. The programs only read the file; a call the file
// does not name (not judged yet, or the file missing or damaged) looks as a message.
#pragma once

#include <string>

#include "machine/call_index.h"
#include "machine/judged_recordings.h"

namespace amw {

class judged_calls {
 public:
  // Reads the judgements of the data directory's file.
  explicit judged_calls(const std::string& data_directory);

  // True for a recording of the directory judged to hold no message.
  [[nodiscard]] bool holds_no_message(const std::string& directory, const call_record& record,
                                      call_kind kind);

 private:
  judged_recordings judged_;
  std::string identity_;  // each call's identity formed into the same room
};

}  // namespace amw

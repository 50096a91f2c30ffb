// notify_state.h: which calls amw_notify has dealt with, kept in the data directory.
//
// A call is marked only once it is dealt with: "sent" after sendmail exited 0, "seen" when it
// was not to be mailed (there before the first run, too old, of a kind not asked for). So a
// run killed at any point leaves at most the mail in flight unmarked, and a restart sends it
// again. The file is replaced through the safe replacement, its previous version kept as the
// old file: a state file that is lost or damaged falls back to that last good copy.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "common/notify_state_file.h"

namespace amw {

enum class call_mark { seen, sent };

struct notify_state {
  std::unordered_map<std::string, call_mark> calls;  // by call identity
  std::optional<handover_failure> failing;
};

enum class state_origin {
  state_file,      // read as it was
  last_good_copy,  // the state file was missing or damaged: its old file was read instead
  first_run,       // neither is there: every call present counts as seen
};

struct loaded_state {
  notify_state state;
  state_origin origin = state_origin::first_run;
  bool state_file_damaged = false;  // there, but not a whole state file
};

// Reads the state file of the data directory, or its last good copy.
loaded_state load_notify_state(const std::string& data_directory);

// Replaces the state file with the state (the previous one kept as the old file). False when
// the previous file could not be kept; a failed write throws io_error, the file as it was.
[[nodiscard]] bool save_notify_state(const std::string& data_directory, const notify_state& state);

}  // namespace amw

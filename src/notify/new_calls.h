// new_calls.h: which index files of the data directory are calls amw_notify has not dealt with.
//
// A call is known by its identity (machine/call_identity.h), so a number the machine reuses
// after a delete is a new call, while a heard flag that changes is not. An index counts once it has
// all eight lines and has not changed for 2 s, or at once when the file was closed after writing or
// moved in (and has not changed since): the machine may write an index in place in several writes,
// or rename it in.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "machine/call_identity.h"
#include "machine/call_index.h"
#include "machine/notify_state.h"

namespace amw {

using steady_time = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::seconds settling_time{2};

// The local moment of a call's date ("DD.MM.YYYY") and time ("HH:MM:SS" or "HH:MM"); nothing
// when the lines are not of that form.
[[nodiscard]] std::optional<std::time_t> call_moment(std::string_view date, std::string_view time);

// True when a signature may stand for its file's content in the state's cache: written more
// than the settling time ago. The coarsest modification times (vfat) have 2 s steps, so a file
// deleted and made anew after such a signature was taken cannot come back with the same one.
[[nodiscard]] bool may_cache(const index_signature& signature);

struct new_call {
  std::string index_name;  // as it is on disk
  call_record record;
  std::string identity;
  known_file file;  // for the state's cache once the call is marked
};

// Watches the index files of one directory between scans.
class index_watch {
 public:
  explicit index_watch(std::string directory) : directory_(std::move(directory)) {}

  // Reads the index files of the directory, each only when the state's cache of files does
  // not know it by its signature, and renews that cache. Calls whose identity the state knows
  // are passed over; of the others, those that are whole and settled come back in name order.
  // The hashes of every identity on disk go into present, for forgetting calls gone.
  std::vector<new_call> scan(notify_state& state, std::vector<std::uint64_t>& present);

  // Tells that a file was closed after writing or moved in: what it holds now is final.
  void mark_final(const std::string& name);

  // When the first whole index that is not yet settled will be, if one waits.
  std::optional<steady_time> next_settling() const { return next_settling_; }

 private:
  struct file_signature {
    ino_t inode = 0;
    off_t size = 0;
    std::timespec modified{};
    bool operator==(const file_signature& other) const;
  };
  struct unsettled_file {
    file_signature signature;
    steady_time seen_since;
  };
  [[nodiscard]] std::optional<file_signature> signature_of(const std::string& name) const;
  bool settled(const std::string& name, steady_time now);
  // What one scan keeps while it looks at the listed indexes one by one.
  struct scan_pass;
  void look_at(std::string_view listed, scan_pass& pass, notify_state& state,
               std::vector<std::uint64_t>& present);

  std::string directory_;
  std::map<std::string, unsettled_file> unsettled_;
  std::map<std::string, file_signature> final_;
  std::optional<steady_time> next_settling_;
};

}  // namespace amw

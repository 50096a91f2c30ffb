// notify_state.h: which calls amw_notify has dealt with, kept in the data directory.
//
// A call is marked only once it is dealt with: "sent" after sendmail exited 0, "seen" when it
// was not to be mailed (there before the first run, too old, of a kind not asked for). So a
// run killed at any point leaves at most the mail in flight unmarked, and a restart sends it
// again. The file is replaced through the safe replacement, its previous version kept as the
// old file: a state file that is lost or damaged falls back to that last good copy.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "machine/identity_hash.h"
#include "machine/notify_state_file.h"

namespace amw {

// unsent: given up, "not mailed" (refused with and without its recording, or failing for 7 days).
enum class call_mark { seen, sent, unsent };

struct known_call {
  std::string identity;
  call_mark mark = call_mark::seen;
  // The index file's modification time (seconds) when the call was marked, 0 when not known:
  // with the call's date it tells when a call gone from disk could no longer be mailed if it
  // came back, so that a call without a date is not forgotten the moment it is moved away.
  std::int64_t file_time = 0;
  bool operator==(const known_call& other) const = default;
};

// What a check learnt of one index file: its inode, size and modification time, and the hash of
// the identity read from it. While a file keeps its signature, the next check need not read it
// again: any write changes its modification time, a rename in gives it another inode.
struct index_signature {
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  bool operator==(const index_signature& other) const = default;
};

// A call whose mail has been tried and is not done: its own count and backoff, so that one
// call never holds back another.
struct mail_attempt {
  int attempts = 0;
  std::time_t first_try = 0;
  std::time_t refused_at = 0;      // when its mail without the recording was refused last
  bool without_recording = false;  // the mail with the recording was refused
  std::string refusal;             // why, for the mail without it
  bool operator==(const mail_attempt& other) const = default;
};

// A call taken for notify_command= as well: the command channel's own count, kept beside the
// mail's, so that neither channel holds back the other. A run is counted in the state before
// it starts; the call is done once its command exited 0 or was given up, and that is kept
// until the mail's mark of the call makes it known.
struct command_attempt {
  std::string index_name;
  int runs = 0;
  int failures = 0;  // exits other than 0 and 75: given up at the third
  std::time_t first_try = 0;
  bool done = false;
  bool operator==(const command_attempt& other) const = default;
};

struct known_file {
  index_signature signature;
  std::uint64_t identity_hash = 0;
  bool operator==(const known_file& other) const = default;
};

// The index files of a check by name, kept sorted by name as the state file holds them: a check
// meets the directory's names in the same order (sorted, as every listing is), so each lookup is
// one comparison with the entry after the last one found, a merge of the listing with the file's
// lines; only a name out of that order (a name in another case sorts otherwise) searches. The
// names are kept in one block, so reading 10,000 lines allocates nothing per line. A check
// updates the cache in place: it keeps each entry it found as it was, sets those it learnt anew,
// and drops the rest at the end, so that a check with nothing new copies nothing.
class index_file_cache {
 public:
  // The entry of a name; the entry after it is the first looked at the next time.
  [[nodiscard]] const known_file* find(std::string_view name);
  // Sets the entry of a name, adding it when it is new: at once at the end when it sorts after
  // the last, as the names of a listing or of the state file come. It counts as kept.
  void insert_or_assign(std::string_view name, const known_file& file);
  // A check's pass: begin_check() counts no entry as kept; keep_found() keeps the entry the last
  // find() found; end_check() drops every entry not kept, and says how many.
  void begin_check() { kept_.assign(entries_.size(), false); }
  void keep_found() { kept_[next_ - 1] = true; }
  size_t end_check();
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void reserve(size_t entries, size_t name_bytes);
  void clear() { *this = index_file_cache(); }
  // Each entry in name order.
  template <typename Visit>
  void for_each(Visit visit) const {
    for (const entry& each : entries_) visit(name_of(each), each.file);
  }

 private:
  struct entry {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    known_file file;
  };
  std::string_view name_of(const entry& each) const {
    return std::string_view(names_).substr(each.offset, each.length);
  }
  // Where an entry of the name is or would go.
  std::vector<entry>::iterator position_of(std::string_view name);

  std::string names_;
  std::vector<entry> entries_;
  std::vector<bool> kept_;  // beside entries_
  size_t next_ = 0;         // where the next lookup looks first
};

// A call dealt with as the state keeps it: its identity escaped as the state file's line holds
// it (its escapes checked at the load), unescaped only when it is asked for, so that a check with
// nothing new unescapes none of ten thousand identities.
struct marked_call {
  std::uint32_t offset = 0;  // of the escaped identity in the state's block
  std::uint32_t length = 0;
  call_mark mark = call_mark::seen;
  // False only for an identity whose last part, the recording's size, is empty: told from the
  // escaped text, and true where that text leaves a doubt.
  bool may_have_recording = true;
  std::int64_t file_time = 0;  // as known_call's
  // identity_hash of the identity: made for every call by the first knows(), knows_hash() or
  // forget_if(), 0 before.
  std::uint64_t hash = 0;
};

// The calls dealt with, in the order they were, and an open-addressing table of their
// identities' hashes: a check of ten thousand calls with nothing new then costs a hash and
// about one memory access per call, no allocation. The escaped identities live in one block
// (the state file's text as it was read, and those marked since after it).
class notify_state {
 public:
  [[nodiscard]] bool knows(std::string_view identity) const;
  [[nodiscard]] bool knows_hash(std::uint64_t hash) const;
  // Marks a call the state does not know yet.
  void mark(std::string_view identity, call_mark mark, std::int64_t file_time);
  // Forgets the calls for which forget says so.
  void forget_if(const std::function<bool(const marked_call&)>& forget);
  const std::vector<marked_call>& marked() const { return calls_; }
  [[nodiscard]] std::string_view escaped_identity(const marked_call& call) const {
    return std::string_view(identities_).substr(call.offset, call.length);
  }
  // The identity itself (its escapes were checked at the load).
  [[nodiscard]] std::string identity(const marked_call& call) const;
  // Every call with its identity unescaped.
  [[nodiscard]] std::vector<known_call> calls() const;
  // Takes the calls of a state file whose escaped identities are in block.
  void take_calls(std::string block, std::vector<marked_call> calls);

  std::optional<handover_failure> failing;
  // The calls being tried, by identity, and when a mail was accepted last.
  std::unordered_map<std::string, mail_attempt> attempts;
  std::time_t last_accepted = 0;
  // The calls of the command channel that are not done, or done while the mail's is not, by
  // identity.
  std::unordered_map<std::string, command_attempt> commands;
  // When the mails of the last minute were accepted (seconds since the epoch), for the rate
  // limit: kept with the state, so a restart does not begin a new count.
  std::vector<std::time_t> recent_mails;
  // The index files of the last check by name: a cache that only spares reading, never decides.
  index_file_cache files;
  bool files_changed = false;  // the cache differs from the state file's

 private:
  void index(std::uint64_t hash) const;
  void index_all() const;
  // The hashes of the calls and their table, made at the first look.
  void make_hashes() const;

  std::string identities_;
  mutable std::vector<marked_call> calls_;
  mutable std::vector<std::uint64_t> slots_;  // a power of two, at most half full; 0 is empty
  mutable bool hashed_ = true;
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
  // Written by a version that knew a call by its number, date, time and caller alone: its
  // calls and attempts are under those identities (see state_upgrade.h), its cache is dropped.
  bool older_identities = false;
};

// Reads the state file of the data directory, or its last good copy.
[[nodiscard]] loaded_state load_notify_state(const std::string& data_directory);

// Replaces the state file with the state (the previous one kept as the old file). A failed
// write, or an old file that could not be kept, throws io_error, the file as it was.
void save_notify_state(const std::string& data_directory, const notify_state& state);

// Opens what every save needs at start-up: the state file for reading when it is there, and
// the lock of its replacement. A link or a directory in place of either, or one that cannot be
// opened, throws io_error (ELOOP, EISDIR or the open's error).
void open_state_files(const std::string& data_directory);

}  // namespace amw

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
#include <vector>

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

// The judgements of the file for finding them, as a reader that changes none needs them: each
// line checked as read_judged_recordings checks it, the identities left escaped as the file holds
// them in one block, and a table of those escaped texts. A reader that only asks whether a call
// written alike is judged (the notifier's state writes its identities escaped the same way)
// unescapes nothing; the first lookup by the identity itself unescapes them all, once.
class judged_index {
 public:
  // True when a line holds an identity escaped as this text: then it is judged. False says
  // nothing of an identity escaped otherwise (by hand): find() tells.
  [[nodiscard]] bool holds_escaped(std::string_view escaped_identity) const;
  // The judgement of an identity, a later line of it over an earlier one.
  [[nodiscard]] const stored_judgement* find(std::string_view identity) const;
  // Every judgement by its identity, a later line of an identity over an earlier one.
  [[nodiscard]] judged_recordings all() const;
  [[nodiscard]] size_t size() const { return entries_.size(); }

 private:
  friend struct judged_index_reader;
  struct entry {
    std::uint32_t offset = 0;  // of the escaped identity in the block
    std::uint32_t length = 0;
    std::uint64_t escaped_hash = 0;  // of the escaped text
    stored_judgement judgement;
  };
  std::string_view escaped_of(const entry& each) const {
    return std::string_view(block_).substr(each.offset, each.length);
  }
  void add_to_table(std::uint32_t number);

  std::string block_;
  std::vector<entry> entries_;  // in the file's order
  // The entries by their escaped text's hash: open addressing, a power of two at most half
  // full, each slot an entry's number + 1 (0 is empty).
  std::vector<std::uint32_t> table_;
  // The entries by identity_hash of their identity, the lines of one hash in the file's order:
  // made at the first find().
  mutable std::vector<std::pair<std::uint64_t, std::uint32_t>> by_identity_;
};

struct indexed_judgements {
  judged_index judged;
  bool damaged = false;  // as loaded_judgements'
};

// Reads the file of the data directory for finding its judgements; nothing judged when there
// is none.
[[nodiscard]] indexed_judgements read_judged_index(const std::string& data_directory);

// Reads the file of the data directory; nothing judged when there is none.
[[nodiscard]] loaded_judgements read_judged_recordings(const std::string& data_directory);

// Replaces the file with these judgements. A failed write throws io_error, the file as it was.
void save_judged_recordings(const std::string& data_directory, const judged_recordings& judged);

}  // namespace amw

// call_index.h: the call files the answering machine writes, and their index records.
//
// Every call is a set of files named after its four-digit call number: CALLnnnn.IDX (an
// eight-line text record), .WAV (the recording), .ALW, and .MP3 once the front end made one.
//
// Failures in machine: a record that cannot be read is an empty std::optional; a move or a
// rewrite of the machine's files that did not happen is false, with the files as they were; a
// call directory that cannot be listed lists no calls; an MP3 not made is mp3_made::not_made,
// its reason logged. The files of ours beside the calls (amw_notify's state, the judged
// recordings, the transcripts) are written whole through store's replacement: a write, or a
// lock, that fails is the io_error of file_replacement.h, the file as it was, for amw_notify to
// answer; read, a damaged or missing one is none. The MP3 maker's lock is a courtesy between
// makers: without it (a read-only directory) the encoder fails to write and says so.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/directory.h"
#include "platform/unique_fd.h"

namespace amw {

struct call_record {
  std::string caller;       // line 1
  std::string call_date;    // line 2
  std::string call_time;    // line 3
  std::string rec_time;     // line 4: "0" means no recording
  std::string target;       // line 5: the port that took the call
  std::string file_name;    // line 6: "CALL" + call number + ...
  bool heard = true;        // line 7 is not exactly "0"
  bool voice = false;       // line 8 is exactly "0"
  std::string call_number;  // the four digits of line 6 after "CALL"; empty when it names none
  bool all_lines = false;   // the file had all eight lines (one being written may not yet)

  bool has_recording() const { return rec_time != "0"; }
};

// The kinds of call a record can be; a data call with a recording time is none of them.
enum class call_kind { voice_call, voice_record, data_call, none };
call_kind kind_of(const call_record& record);

// Reads an index file. Nothing when it cannot be opened (a call deleted meanwhile).
[[nodiscard]] std::optional<call_record> read_call_record(const std::string& path);

// Reads the index files of one directory by name: the directory is opened once and every
// file is read through one small buffer, since for a hundred thousand calls a path walk from
// the root and a 64 KiB block for each file cost more than the reading.
class call_record_reader {
 public:
  explicit call_record_reader(std::string directory);
  // Reads the record of a listed name into record, whose strings' room is reused; false, the
  // record as it was, when the file is gone since the listing.
  [[nodiscard]] bool read(std::string_view name, call_record& record);

 private:
  std::string directory_;
  unique_fd opened_;
  std::string path_;
  char buffer_[4096];
};

// Calls visit with the record of every index file of the directory (see scan_call_index),
// one file at a time, in name order. A file removed since the listing is left out.
void for_each_call_record(const std::string& directory,
                          const std::function<void(const call_record&)>& visit);

// Inverts the heard flag of an index file and writes line 8 as "0" or "1". Every other line,
// also one longer than 255 characters or after the eighth, is kept as it was; the file is
// replaced through a new file and a rename. False when the file cannot be opened.
[[nodiscard]] bool change_heard_flag(const std::string& path);

// Sets the heard flag of an index file, as change_heard_flag writes it, unless it is set
// already: then the file stays as it is. Decided under the call lock, so a playback that ends
// while the owner toggles the flag cannot invert it. False when the file cannot be opened.
[[nodiscard]] bool set_heard_flag(const std::string& path);
// Clears it in the same way, unless it is clear already.
[[nodiscard]] bool clear_heard_flag(const std::string& path);

// The lock that every change of a directory's call files takes: the heard-flag rewrite,
// delete, move, restore and emptying the trashcan. So a flip racing a delete cannot bring the
// index back, and a flip racing a move cannot leave the call in both directories.
std::string call_lock_name(const std::string& directory);

// The index files of a directory ("*.idx" without regard to case, ordinary files only), in
// name order, so calls come in call-number order.
name_list scan_call_index(const std::string& directory);

// True when the text is exactly four decimal digits.
bool is_call_number(std::string_view text);

// directory + "CALL" + call number + extension (e.g. ".WAV"), as it is on disk.
std::string call_file_name(const std::string& directory, std::string_view call_number,
                           std::string_view extension);

}  // namespace amw

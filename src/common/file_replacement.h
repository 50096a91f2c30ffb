// file_replacement.h: the one safe way to replace a file of the answering machine.
//
// A replacement holds a lock, writes the new content completely to a new file beside the
// target, and commits: the new file is flushed to disk, the previous file is kept as the
// old file by a hard link (when an old name is given), the new file is renamed over the
// target and the directory is flushed. Readers see either the old or the new content; the
// target is never absent, nor is the old file once there is one. Writers of one target are
// serialised with flock on a lock file that is never renamed and is opened close-on-exec, so
// a writer that dies releases it and no child process inherits it. A replacement that is not
// committed removes its new file.
//
//   file_replacement table(dir + "ansamat.prt", dir + "am-prt.new", dir + "am-prt.old");
//   line_reader current(table.target());   // read under the lock
//   ... table.writer().line(...) ...
//   if (!table.commit()) { the previous file could not be kept: nothing changed }
#pragma once

#include <memory>
#include <string>

#include "common/text.h"

namespace amw {

class file_replacement {
 public:
  // Takes the lock of target (blocking). The lock file is lock_file when given, otherwise
  // "." + the target's name in lower case + ".lock" in the target's directory.
  file_replacement(const std::string& target, std::string new_file, std::string old_file = "",
                   std::string lock_file = "");
  ~file_replacement();
  file_replacement(const file_replacement&) = delete;
  file_replacement& operator=(const file_replacement&) = delete;

  // The target's name as it is on disk (found without regard to case), or as given when it
  // does not exist yet. The replaced file keeps this name.
  const std::string& target() const { return target_; }

  // The writer of the new file; the file is created (or truncated) on first use.
  line_writer& writer();

  // Makes the new content the target. Returns false, with the target unchanged and the new
  // file removed, when the previous file could not be kept as the old file. Every other
  // failure throws io_error, leaving the target as it was.
  bool commit();

 private:
  void finish_new_file();
  bool keep_old_file();
  void sync_directory();

  std::string target_;
  std::string new_file_;
  std::string old_file_;
  int lock_descriptor_ = -1;
  int new_descriptor_ = -1;
  std::unique_ptr<line_writer> writer_;
  bool committed_ = false;
};

}  // namespace amw

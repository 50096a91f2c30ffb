// file_replacement.h: the one safe way to replace a file of the answering machine.
//
// A replacement holds a lock, writes the new content completely to a new file beside the
// target, and commits: the new file is flushed to disk, the previous file is kept as the
// old file by a hard link (when an old name is given), the new file is renamed over the
// target and the directory is flushed. Readers see either the old or the new content; the
// target is never absent, nor is the old file once there is one. On a file system without
// hard links (vfat, some network mounts) the target is renamed to the old file instead, and
// is absent for the moment until the new file is renamed in. Writers of one target are
// serialised with a file_lock, held from construction until the replacement goes, so what was
// read under it is still what is replaced.
//
// A replacement is in one of four states. It starts locked; writer() makes the new file
// (written); it ends committed, or rolled back with the new file removed and the target as
// it was. Rolling back is harmless at any time and does nothing once committed; the
// destructor rolls back. Writing or committing a replacement that has ended is a programming
// error and throws std::logic_error.
//
//   file_replacement table(dir + "ansamat.prt", dir + "am-prt.new", dir + "am-prt.old");
//   line_reader current(table.target());   // read under the lock
//   ... table.writer().line(...) ...
//   if (!table.commit()) { the previous file could not be kept: nothing changed }
//
// Failures in store: what a request can be told is a result, never a throw: false from a
// bool (commit, the file helpers), or update_result's problem text, the warning line the
// request shows (file_update.h). The lock or the new file that cannot be made inside a
// replacement is an io_error, which update_file turns into that problem. Using a replacement
// after it ended is a programming error: std::logic_error.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/file_lock.h"
#include "store/temporary_file.h"
#include "text/text.h"

namespace amw {

class file_replacement {
 public:
  // Takes the lock of target (blocking); a lock that cannot be taken throws io_error. The
  // lock file is lock_file when given, otherwise "." + the target's name in lower case +
  // ".lock" in the target's directory. Without an old file the previous content is not kept.
  file_replacement(const std::string& target, std::string new_file,
                   std::optional<std::string> old_file = std::nullopt,
                   const std::optional<std::string>& lock_file = std::nullopt);
  ~file_replacement() { rollback(); }
  file_replacement(const file_replacement&) = delete;
  file_replacement& operator=(const file_replacement&) = delete;

  // The target's name as it is on disk (found without regard to case), or as given when it
  // does not exist yet. The replaced file keeps this name.
  const std::string& target() const { return target_; }

  // The writer of the new file; the file is created (or truncated) on first use, and a
  // failure to create it throws io_error. It gets the target's mode.
  line_writer& writer();
  // The target's mode as its reader found it, for writer(): no second look at the target.
  void keep_mode(std::optional<mode_t> mode) { target_mode_ = mode; }

  // Makes the new content the target (an empty one when nothing was written) and ends the
  // replacement. Returns false, with the target unchanged and the replacement rolled back,
  // when the previous file could not be kept as the old file; without an old file it is
  // never false. Every other failure throws io_error: before the rename with the target as
  // it was and the replacement rolled back, after it (the flush of the directory) committed.
  [[nodiscard]] bool commit();

  // Ends a replacement that is not committed: the new file, if made, is removed and the target
  // stays as it was.
  void rollback();

 private:
  enum class state { locked, written, committed, rolled_back };

  void refuse_when_ended(const char* operation) const;
  void finish_new_file();
  enum class old_file_kept { no_old_file, by_link, target_moved, not_kept };
  [[nodiscard]] old_file_kept keep_old_file(const std::string& old_file) const;
  void rename_new_file(const std::string& old_file, old_file_kept how);
  void sync_directory() const;

  file_lock lock_;
  std::string target_;
  // Made by the first writer(), closed by the commit; the replacement's to remove until it is
  // renamed.
  temporary_file new_file_;
  std::optional<std::string> old_file_;
  std::optional<mode_t> target_mode_;  // none: looked up by writer()
  state state_ = state::locked;
  std::unique_ptr<line_writer> writer_;
};

}  // namespace amw

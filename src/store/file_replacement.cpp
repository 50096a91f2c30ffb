// file_replacement.cpp: lock, write new, keep old by hard link, rename, flush directory.
#include "store/file_replacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <stdexcept>
#include <variant>

#include "platform/ascii.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/safe_open.h"

namespace amw {

namespace {

std::string default_lock_name(const std::string& target) {
  return std::string(directory_part(target)) + "." + ascii_lowered(name_part(target)) + ".lock";
}

file_lock take_lock(const std::string& lock_file) {
  std::variant<file_lock, file_lock::failure> taken = file_lock::take(lock_file);
  if (const file_lock::failure* failed = std::get_if<file_lock::failure>(&taken)) {
    const char* operation = failed->failed == file_lock::failure::step::open ? "open" : "lock";
    throw io_error(operation, lock_file, failed->error_number);
  }
  return std::move(std::get<file_lock>(taken));
}

}  // namespace

// The lock comes first among the members: the target is looked up only under it, since the
// writer before us may have just renamed it in.
file_replacement::file_replacement(const std::string& target, std::string new_file,
                                   std::optional<std::string> old_file,
                                   const std::optional<std::string>& lock_file)
    : lock_(take_lock(lock_file ? *lock_file : default_lock_name(target))),
      target_(name_on_disk(target)),
      new_file_(std::move(new_file)),
      old_file_(std::move(old_file)) {}

// A second commit would rename a file that is gone, or one another writer made since; a
// logic_error is checked in the release build the programs run as, where an assert is not.
void file_replacement::refuse_when_ended(const char* operation) const {
  if (state_ == state::committed || state_ == state::rolled_back)
    throw std::logic_error(std::string(operation) +
                           " of a replacement that has ended: " + new_file_.path());
}

line_writer& file_replacement::writer() {
  refuse_when_ended("writer");
  if (state_ == state::written) return *writer_;
  int descriptor = new_file_.create();
  state_ = state::written;
  // The answering machine must keep the access it had to its file. Where the mode cannot be
  // set, the new file keeps the default one, as a file the machine made itself would.
  struct stat previous;
  if (!target_mode_ && ::stat(target_.c_str(), &previous) == 0)
    target_mode_ = previous.st_mode & 07777;
  if (target_mode_) static_cast<void>(::fchmod(descriptor, *target_mode_));
  writer_ = std::make_unique<line_writer>(descriptor, new_file_.path());
  return *writer_;
}

void file_replacement::finish_new_file() {
  line_writer& output = writer();  // an empty new content still makes a file
  output.flush();
  writer_.reset();
  new_file_.finish();
}

void file_replacement::sync_directory() const {
  std::string directory(directory_part(target_));
  unique_fd descriptor = open_file(directory.empty() ? "." : directory, O_RDONLY | O_DIRECTORY);
  if (!descriptor) throw_io_error("open", directory);
  if (::fsync(descriptor.get()) != 0) throw_io_error("fsync", directory);
}

// The old file becomes the previous target itself, byte for byte, and the target keeps its
// name throughout: a hard link, made under a name of its own and renamed over the old file,
// so that the old file is never absent either. Where the file system has no hard links, the
// target itself is renamed to the old file, and the table is absent until the new file is
// renamed in. Says which was done, or that neither could be.
file_replacement::old_file_kept file_replacement::keep_old_file(const std::string& old_file) const {
  std::string link_name =
      std::string(directory_part(old_file)) + "." + std::string(name_part(old_file)) + ".new";
  int linked = ::link(target_.c_str(), link_name.c_str());
  if (linked != 0 && errno == EEXIST) {
    ::unlink(link_name.c_str());  // left by a writer that died here: made anew
    linked = ::link(target_.c_str(), link_name.c_str());
  }
  if (linked != 0) {
    bool no_hard_links = errno == EPERM || errno == ENOTSUP || errno == EMLINK;
    if (no_hard_links && ::rename(target_.c_str(), old_file.c_str()) == 0)
      return old_file_kept::target_moved;
    return old_file_kept::not_kept;
  }
  bool kept = ::rename(link_name.c_str(), old_file.c_str()) == 0;
  // Also after a rename onto a name of the same file (the old file of a writer that died
  // before its last rename), which leaves both names in place.
  ::unlink(link_name.c_str());
  return kept ? old_file_kept::by_link : old_file_kept::not_kept;
}

// After the target was moved to the old file, a failed rename puts it back, so that the
// table is not lost; the old file of the time before is gone then.
void file_replacement::rename_new_file(const std::string& old_file, old_file_kept how) {
  if (new_file_.rename_to(target_)) return;
  int error = errno;
  if (how == old_file_kept::target_moved) ::rename(old_file.c_str(), target_.c_str());
  throw io_error("rename", new_file_.path(), error);
}

bool file_replacement::commit() {
  refuse_when_ended("commit");
  // Until the rename the target is as it was: a failure on the way there ends the
  // replacement rolled back, so that the new file never lingers half-finished.
  try {
    finish_new_file();
    std::string old_file = old_file_ ? name_on_disk(*old_file_) : std::string();
    old_file_kept how = old_file_ ? keep_old_file(old_file) : old_file_kept::no_old_file;
    if (how == old_file_kept::not_kept) {
      rollback();
      return false;
    }
    rename_new_file(old_file, how);
  } catch (...) {
    rollback();
    throw;
  }
  state_ = state::committed;
  sync_directory();
  return true;
}

void file_replacement::rollback() {
  switch (state_) {
    case state::committed:
    case state::rolled_back:
      return;
    case state::written:
      writer_.reset();
      new_file_.remove();
      break;
    case state::locked:
      break;
  }
  state_ = state::rolled_back;
}

}  // namespace amw

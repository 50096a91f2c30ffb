// file_replacement.cpp: lock, write new, keep old by hard link, rename, flush directory.
#include "common/file_replacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "platform/io_error.h"
#include "platform/paths.h"

namespace amw {

namespace {

std::string default_lock_name(const std::string& target) {
  std::string name(name_part(target));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::string(directory_part(target)) + "." + name + ".lock";
}

}  // namespace

file_replacement::file_replacement(const std::string& target, std::string new_file,
                                   std::string old_file, std::string lock_file)
    : new_file_(std::move(new_file)), old_file_(std::move(old_file)) {
  if (lock_file.empty()) lock_file = default_lock_name(target);
  lock_descriptor_ = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (lock_descriptor_ < 0) throw_io_error("open", lock_file);
  while (::flock(lock_descriptor_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      int error = errno;
      ::close(lock_descriptor_);
      throw io_error("lock", lock_file, error);
    }
  }
  // Looked up only under the lock: the writer before us may have just renamed it in.
  target_ = name_on_disk(target);
}

file_replacement::~file_replacement() {
  writer_.reset();
  if (new_descriptor_ >= 0) ::close(new_descriptor_);
  if (!committed_ && new_descriptor_ != -1) ::unlink(new_file_.c_str());
  if (lock_descriptor_ >= 0) ::close(lock_descriptor_);  // releases the lock
}

line_writer& file_replacement::writer() {
  if (!writer_) {
    new_descriptor_ =
        ::open(new_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (new_descriptor_ < 0) {
      new_descriptor_ = -1;
      throw_io_error("create", new_file_);
    }
    // The answering machine must keep the access it had to its file.
    struct stat previous;
    if (::stat(target_.c_str(), &previous) == 0) ::fchmod(new_descriptor_, previous.st_mode & 07777);
    writer_ = std::make_unique<line_writer>(new_descriptor_, new_file_);
  }
  return *writer_;
}

void file_replacement::finish_new_file() {
  line_writer& output = writer();  // an empty new content still makes a file
  output.flush();
  if (::fsync(new_descriptor_) != 0) throw_io_error("fsync", new_file_);
  writer_.reset();
  int descriptor = new_descriptor_;
  new_descriptor_ = -2;  // closed, but the file is still ours to remove
  if (::close(descriptor) != 0) throw_io_error("close", new_file_);
}

void file_replacement::sync_directory() {
  std::string directory(directory_part(target_));
  int descriptor = ::open(directory.empty() ? "." : directory.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) throw_io_error("open", directory);
  int result = ::fsync(descriptor);
  int error = errno;
  ::close(descriptor);
  if (result != 0) throw io_error("fsync", directory, error);
}

// The old file becomes the previous target itself, byte for byte, and the target keeps its
// name throughout: a hard link, made under a name of its own and renamed over the old file,
// so that the old file is never absent either. False when that cannot be done.
bool file_replacement::keep_old_file() {
  std::string old_file = name_on_disk(old_file_);
  std::string link_name =
      std::string(directory_part(old_file)) + "." + std::string(name_part(old_file)) + ".new";
  ::unlink(link_name.c_str());  // left by a writer that died here
  if (::link(target_.c_str(), link_name.c_str()) != 0) return false;
  bool kept = ::rename(link_name.c_str(), old_file.c_str()) == 0;
  // Also after a rename onto a name of the same file, which leaves both names in place.
  ::unlink(link_name.c_str());
  return kept;
}

bool file_replacement::commit() {
  finish_new_file();
  if (!old_file_.empty() && !keep_old_file()) return false;
  if (::rename(new_file_.c_str(), target_.c_str()) != 0) throw_io_error("rename", new_file_);
  committed_ = true;
  sync_directory();
  return true;
}

}  // namespace amw

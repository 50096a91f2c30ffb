// output_file.cpp: buffered writing of the sample files, directly or through a temporary name.
#include "output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace amw::simulate {

namespace {

// Writes the sample files and holds the path and directory helpers around them. An output_file
// gathers bytes in memory, flush hands them to the system once a megabyte has piled up, and close
// must be called to finish the file: it writes the tail and gives a temporary file its real name.
// A file destroyed without close loses its buffered tail, and its temporary file if it has one.
// System errors leave through fail_errno as exceptions.
constexpr std::size_t buffer_limit = 1 << 20;

// The hidden name a file is written under before it is renamed in: it begins with a dot,
// so neither the front end's listings nor the machine's "*.idx" search can see it.
std::string temporary_name(const std::string& path) {
  // "/d/CALL0001.IDX" becomes "/d/.CALL0001.IDX.tmp". Staying in the same directory keeps the
  // later rename within one file system, which rename needs.
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, start) + "." + path.substr(start) + ".tmp";
}

}  // namespace

void fail_errno(std::string_view operation, std::string_view path) {
  // Saved first, because building the message may change errno.
  const int error = errno;
  throw failure(std::string(operation) + " " + std::string(path) + ": " + std::strerror(error));
}

output_file::output_file(std::string path, placement how)
    : path_(std::move(path)),
      temp_path_(how == placement::renamed_in ? temporary_name(path_) : path_) {
  fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) fail_errno("cannot create", temp_path_);
  buffer_.reserve(64 * 1024);
}

output_file::~output_file() {
  if (fd_ < 0) return;
  ::close(fd_);
  if (temp_path_ != path_) ::unlink(temp_path_.c_str());
}

void output_file::write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= buffer_limit) flush();
}

void output_file::line(std::string_view bytes) {
  write(bytes);
  write("\r\n");
}

void output_file::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_errno("cannot write", temp_path_);
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void output_file::close() {
  flush();
  const int fd = fd_;
  // Cleared before the close, so the destructor will not close the same descriptor again, which
  // might by then belong to another file. If flush throws above, fd_ is still set and the
  // destructor cleans up.
  fd_ = -1;
  if (::close(fd) != 0) fail_errno("cannot close", temp_path_);
  if (temp_path_ != path_ && ::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp_path_.c_str());
    // unlink may overwrite errno, and the message should tell why the rename failed.
    errno = error;
    fail_errno("cannot rename into place", path_);
  }
}

void write_file(const std::string& path, std::string_view bytes, placement how) {
  output_file file(path, how);
  file.write(bytes);
  file.close();
}

void append_file(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) fail_errno("cannot open for appending", path);
  // One write, so a reader never sees half a line, and lines from two writers never mix.
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  const int error = errno;
  ::close(fd);
  errno = error;
  if (n != static_cast<ssize_t>(bytes.size())) fail_errno("cannot append to", path);
}

void make_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return;
  struct stat st {};
  // EEXIST also comes back for a plain file of that name, hence the second look.
  if (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
  fail_errno("cannot create directory", path);
}

void make_directories(const std::string& path) {
  // Starts at 1 to skip the root slash: "/a/b/c" makes "/a", then "/a/b", and the last line makes
  // the whole path.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    make_directory(path.substr(0, slash));
  make_directory(path);
}

std::string absolute_directory(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), std::free);
  if (!resolved) fail_errno("cannot resolve", path);
  std::string absolute = resolved.get();
  if (absolute.back() != '/') absolute += '/';
  return absolute;
}

bool directory_has_entries(const std::string& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") return true;
  }
  return false;
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string path(dir);
  // An empty dir gives the bare name, not a path from the root.
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

}  // namespace amw::simulate

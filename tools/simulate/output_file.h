// output_file.h: buffered writing of the sample files, directly or through a temporary name.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace amw::simulate {

// Every failure of the simulator: the message names the operation and the file.
class failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws a failure for the operation on path, with strerror(errno) appended.
[[noreturn]] void fail_errno(std::string_view operation, std::string_view path);

// How a finished file arrives under its name.
enum class placement {
  direct,      // written under its own name from the first byte on (building a fresh set)
  renamed_in,  // written under a hidden temporary name, renamed in when complete (a live machine)
};

// A file created anew (an existing one is truncated) and written through a buffer, so a
// million small appends cost a few hundred system calls. close() reports errors; the
// destructor of an unclosed file closes it quietly and drops its temporary name.
class output_file {
 public:
  explicit output_file(std::string path, placement how = placement::direct);
  ~output_file();
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  void write(std::string_view bytes);
  // Appends bytes and the CR LF line end every file of the machine uses.
  void line(std::string_view bytes);
  // Flushes, closes and (renamed_in) renames the temporary file to its name.
  void close();

 private:
  void flush();

  std::string path_;
  std::string temp_path_;  // the name written to; equals path_ for placement::direct
  std::string buffer_;
  int fd_ = -1;
};

// Writes a whole file in one go.
void write_file(const std::string& path, std::string_view bytes, placement how = placement::direct);

// Appends bytes to a file with one write(2), creating it when missing.
void append_file(const std::string& path, std::string_view bytes);

// Creates a directory; an existing directory is fine.
void make_directory(const std::string& path);

// Creates a directory and any missing parents.
void make_directories(const std::string& path);

// The absolute, symlink-free form of an existing directory, ending with '/'.
std::string absolute_directory(const std::string& path);

// True when path names an existing directory that holds at least one entry.
bool directory_has_entries(const std::string& path);

// dir + "/" + name, without doubling a slash that dir already ends with.
std::string join_path(std::string_view dir, std::string_view name);

}  // namespace amw::simulate

// directory_stream.h: an open directory with one owner, read entry by entry and closed when
// the owner goes, like unique_fd for a descriptor.
#pragma once

#include <dirent.h>

#include <string>

namespace amw {

class directory_stream {
 public:
  // Opens the directory; an empty name is the working directory. Holds none when it cannot
  // be opened.
  explicit directory_stream(const std::string& directory);
  ~directory_stream();
  directory_stream(const directory_stream&) = delete;
  directory_stream& operator=(const directory_stream&) = delete;

  explicit operator bool() const { return stream_ != nullptr; }
  // The next entry, "." and ".." included; nullptr after the last. Valid until the next call.
  dirent* next() { return readdir(stream_); }

 private:
  DIR* stream_;
};

}  // namespace amw

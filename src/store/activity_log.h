// activity_log.h: the append-only log of everything the programs do.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace amw {

// Appends "DD.MM.YYYY/HH:MM:SS - <client address> - <message>" (cut to 255 characters, CR LF)
// to ansamatweb.log in the log directory in force. The file is opened for appending and
// created when missing, never truncated, and each line is one write, so the lines of
// requests running at the same time never interleave. Control bytes of the address and the
// message are written as '?', so no line can be forged. A log that cannot be opened (also a
// link or a directory in its place) or written (a full disk) loses the line silently.
class activity_log {
 public:
  // The directory is watched, not copied: the configuration loader meets "amw_log_path="
  // only after its first lines, and the log follows it from then on.
  // The client address is the web server's REMOTE_ADDR until the configuration says who the
  // client is (a trusted proxy may stand between): until set_client_address, lines are held.
  activity_log(std::string_view client_address, const std::string& directory);
  // Lines still held (a program that ends while loading) go out with the first address.
  ~activity_log();
  activity_log(const activity_log&) = delete;
  activity_log& operator=(const activity_log&) = delete;

  void write(std::string_view message);

  // The client's address as decided: the held lines are written with it, each to the log
  // directory in force when it was logged, and so is every line after.
  void set_client_address(std::string_view client_address);

 private:
  struct held_line {
    std::string stamp;
    std::string message;
    std::string directory;
  };

  int descriptor(const std::string& directory);
  const std::string& time_stamp();
  void append(const std::string& stamp, std::string_view message, const std::string& directory);

  std::string client_address_;  // its control bytes already made '?'
  bool address_decided_ = false;
  std::vector<held_line> held_;
  const std::string& directory_;
  // The log stays open for the run, reopened when the log directory changes: an open and a
  // close per line cost more than the write itself. A log that cannot be opened is not tried
  // again for every line of the same directory.
  std::optional<std::string> open_directory_;
  std::string open_name_;
  unique_fd descriptor_;
  // "DD.MM.YYYY/HH:MM:SS", formed once per second, and the line reused: the loader alone
  // logs some forty lines.
  std::time_t stamp_formed_for_ = -1;
  std::string stamp_;
  std::string line_;
};

}  // namespace amw

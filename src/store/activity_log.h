// activity_log.h: the append-only log of everything the programs do.
#pragma once

#include <atomic>
#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace amw {

// Lines "DD.MM.YYYY/HH:MM:SS - <client address> - <message>" (cut to 255 characters, CR LF)
// for ansamatweb.log in the log directory. A request's lines are gathered and appended with
// one write, so the lines of requests running at the same time never interleave: when the log
// goes (however the request ends, also by an io_error), when the web server stops the program
// (SIGTERM, SIGINT, SIGHUP), at each flush() (before a recording is streamed, the encoder
// runs or a lock is waited for) and before the gathered lines would pass 64 KiB. The file is
// opened for appending and created when missing, never truncated. Control bytes of the
// address and the message are written as '?', so no line can be forged. A log that cannot be
// opened (also a link or a directory in its place) or written (a full disk) loses the lines
// silently, and so does a log whose directory is not known yet: nothing lands in the current
// directory.
class activity_log {
 public:
  explicit activity_log(std::string_view client_address);
  // A log for a process that runs on (amw_notify): every line goes out at once, to the
  // directory as it is then (a reload of the configuration may change it).
  activity_log(std::string_view client_address, const std::string& directory);
  ~activity_log();
  activity_log(const activity_log&) = delete;
  activity_log& operator=(const activity_log&) = delete;

  // The log directory (ending with '/'), told once the configuration names it. The lines go
  // to the directory known at their first write; later changes do not move the log.
  void set_directory(std::string_view directory);

  // The client's address as the configuration decides it (a trusted proxy may stand between
  // the web server and the client), for every line from now on. The loader logs nothing
  // before it, so every line of a request names the decided address.
  void set_client_address(std::string_view client_address);

  void write(std::string_view message);

  // Appends the gathered lines now, in one write. Called where the request may wait or stream
  // for long, so that its lines are on disk before then.
  void flush();

  // Drops the gathered lines and every later one: the log is never opened. For a program that
  // must stop before it may touch a file (one started as root whose switch failed).
  void discard();

  // What the stop signals' handler does: the gathered lines go out, then the signal ends us.
  void flush_on_signal(int signal_number);

 private:
  static constexpr size_t first_capacity = 4 * 1024;  // a request's lines, as a rule
  static constexpr size_t capacity = 64 * 1024;

  void raise_capacity();

  [[nodiscard]] int descriptor();
  void follow_directory();
  const std::string& time_stamp();

  std::string client_address_;  // its control bytes already made '?'
  // Opened at the first write and kept for the run: every later write goes to the same file.
  std::string log_name_;
  std::atomic<const char*> published_name_{nullptr};  // log_name_ for the signal handler
  bool opened_ = false;
  const std::string* followed_directory_ = nullptr;  // a log whose lines go out at once
  unique_fd descriptor_;
  // The gathered lines: a plain array, made at the first line (a request that logs nothing
  // pays nothing for it), whose size is only raised once the bytes are in, so a signal
  // handler can write what is there at any moment. It begins small (the heap then needs no
  // more room) and is raised once to its full capacity, as a write would be: a stop signal
  // waits meanwhile.
  std::unique_ptr<char[]> pending_;
  size_t pending_capacity_ = 0;
  std::atomic<size_t> pending_size_{0};
  std::atomic<bool> writing_{false};
  std::atomic<int> stop_signal_{0};  // a stop signal that came while the lines were written
  // "DD.MM.YYYY/HH:MM:SS", formed once per second, and the line reused.
  std::time_t stamp_formed_for_ = -1;
  std::string stamp_;
  std::string line_;
};

}  // namespace amw

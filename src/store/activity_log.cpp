// activity_log.cpp: a request's lines gathered, and appended in one write.
#include "store/activity_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/file_lock.h"
#include "platform/local_time.h"
#include "platform/safe_open.h"
#include "text/text.h"

namespace amw {

namespace {

// The signals with which a web server ends a CGI program it no longer waits for.
constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};

// The log whose lines a stop signal sends out before it ends the program.
std::atomic<activity_log*> current_log{nullptr};

extern "C" void end_with_log(int signal_number) {
  activity_log* log = current_log.load();
  if (log != nullptr)
    log->flush_on_signal(signal_number);
  else
    std::raise(signal_number);  // the handler reset itself: the signal's default ends us
}

// The stop signals run end_with_log once, then end the program as they would have; a signal
// that the web server left ignored stays ignored.
void end_stop_signals_with_log() {
  struct sigaction action {};
  action.sa_handler = end_with_log;
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal_number : stop_signals) {
    struct sigaction previous {};
    if (::sigaction(signal_number, &action, &previous) == 0 && previous.sa_handler == SIG_IGN)
      ::sigaction(signal_number, &previous, nullptr);
  }
}

void flush_current_log() {
  if (activity_log* log = current_log.load()) log->flush();
}

}  // namespace

activity_log::activity_log(std::string_view client_address) {
  append_printable(client_address_, client_address);
  current_log.store(this);
  file_lock::before_waiting(flush_current_log);
}

activity_log::activity_log(std::string_view client_address, const std::string& directory)
    : activity_log(client_address) {
  followed_directory_ = &directory;
}

activity_log::~activity_log() {
  flush();
  current_log.store(nullptr);
}

void activity_log::set_client_address(std::string_view client_address) {
  client_address_.clear();
  append_printable(client_address_, client_address);
}

void activity_log::set_directory(std::string_view directory) {
  if (opened_) return;
  published_name_.store(nullptr);
  log_name_.assign(directory);
  if (!directory.empty()) log_name_.append("ansamatweb.log");
  published_name_.store(log_name_.empty() ? nullptr : log_name_.c_str());
}

// "DD.MM.YYYY/HH:MM:SS" by hand: printf's formatter is the largest code a request would
// otherwise run for its log, and every page of code run is a page mapped at the start.
const std::string& activity_log::time_stamp() {
  std::time_t moment = std::time(nullptr);
  if (moment != stamp_formed_for_) {
    local_time now = to_local_time(moment);
    auto two_digits = [this](int value, char after) {
      stamp_.push_back(static_cast<char>('0' + value / 10 % 10));
      stamp_.push_back(static_cast<char>('0' + value % 10));
      if (after != '\0') stamp_.push_back(after);
    };
    stamp_.clear();
    two_digits(now.day, '.');
    two_digits(now.month, '.');
    two_digits(now.year / 100, '\0');
    two_digits(now.year, '/');
    two_digits(now.hour, ':');
    two_digits(now.minute, ':');
    two_digits(now.second, '\0');
    stamp_formed_for_ = moment;
  }
  return stamp_;
}

void activity_log::follow_directory() {
  if (opened_ && log_name_ == *followed_directory_ + "ansamatweb.log") return;
  opened_ = false;
  descriptor_.reset();
  set_directory(*followed_directory_);
}

int activity_log::descriptor() {
  if (!opened_ && !log_name_.empty()) {
    opened_ = true;
    descriptor_ = open_own_file(log_name_, O_WRONLY | O_APPEND | O_CREAT);
  }
  return descriptor_.get();
}

void activity_log::write(std::string_view message) {
  line_.assign(time_stamp()).append(" - ").append(client_address_).append(" - ");
  append_printable(line_, message);
  cut_text_in_place(line_);
  line_.append(line_end);
  if (!pending_) {
    pending_ = std::make_unique_for_overwrite<char[]>(first_capacity);
    pending_capacity_ = first_capacity;
    // Only a request with lines to lose needs the stop signals to send them first: one that
    // logs nothing (a status display's poll) ends on a signal as it always did.
    end_stop_signals_with_log();
  }
  if (pending_size_.load() + line_.size() > pending_capacity_ && pending_capacity_ < capacity)
    raise_capacity();
  if (pending_size_.load() + line_.size() > pending_capacity_) flush();
  size_t size = pending_size_.load();
  std::memcpy(pending_.get() + size, line_.data(), line_.size());
  pending_size_.store(size + line_.size());  // only now may a signal handler send the line
  if (followed_directory_ != nullptr) {
    follow_directory();
    flush();
  }
}

void activity_log::discard() {
  published_name_.store(nullptr);
  pending_size_.store(0);
  log_name_.clear();
  followed_directory_ = nullptr;
  opened_ = true;  // with no descriptor: nothing is ever written
}

// Called with lines gathered (more than the first array holds).
void activity_log::raise_capacity() {
  writing_.store(true);  // a stop signal waits until the array is whole again
  auto larger = std::make_unique_for_overwrite<char[]>(capacity);
  std::memcpy(larger.get(), pending_.get(), pending_size_.load());
  pending_ = std::move(larger);
  pending_capacity_ = capacity;
  writing_.store(false);
  // One that came meanwhile: the lines go out, and then it ends us.
  if (stop_signal_.load() != 0) flush();
}

void activity_log::flush() {
  size_t size = pending_size_.load();
  if (size == 0) return;
  // A stop signal that comes while the lines are written waits for the write to finish.
  writing_.store(true);
  int log = descriptor();
  // A log that cannot take the lines (a full disk) loses them, and the request goes on: the
  // owner must still be able to log in and free space.
  if (log >= 0) static_cast<void>(::write(log, pending_.get(), size));
  pending_size_.store(0);
  writing_.store(false);
  if (int signal_number = stop_signal_.load(); signal_number != 0) std::raise(signal_number);
}

// Only async-signal-safe calls: the log is opened by its name as open_own_file would.
void activity_log::flush_on_signal(int signal_number) {
  if (writing_.load()) {
    stop_signal_.store(signal_number);  // flush() ends us once its write is done
    return;
  }
  size_t size = pending_size_.load();
  int log = descriptor_.get();
  const char* name = published_name_.load();
  if (size > 0 && !opened_ && name != nullptr) {
    log =
        ::open(name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
               created_file_mode);
    struct stat info;
    if (log >= 0 && (::fstat(log, &info) != 0 || !S_ISREG(info.st_mode))) log = -1;
  }
  if (size > 0 && log >= 0) static_cast<void>(::write(log, pending_.get(), size));
  std::raise(signal_number);
}

}  // namespace amw

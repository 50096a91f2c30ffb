// watch_loop.cpp: the foreground loop: events, signals and timers in one poll.
#include "notify/watch_loop.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <variant>

#include "config/config_file.h"
#include "platform/directory.h"
#include "platform/io_error.h"
#include "platform/privileges.h"
#include "platform/unique_fd.h"
#include "store/file_helpers.h"

namespace amw {

namespace {

// A missed event or a network file system, where inotify sees nothing of another host.
constexpr std::chrono::minutes rescan_interval{1};
// After an event, the rest of a burst (the WAV, the ALW, the index) is taken in one check.
constexpr std::chrono::milliseconds burst_time{50};
// An error of the directory or the state file: tried again after a pause.
constexpr std::chrono::seconds pause_after_error{10};

constexpr uint32_t watched_events =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB;

// Reads the events; true when one concerns an index file. Files closed after writing or moved
// in are told to the notifier as final.
bool read_events(int descriptor, notifier& calls) {
  alignas(inotify_event) char buffer[16 * 1024];
  bool index_changed = false;
  for (;;) {
    ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count <= 0) return index_changed;
    for (char* at = buffer; at < buffer + count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      if (event->mask & IN_Q_OVERFLOW) index_changed = true;
      if (event->len == 0) continue;
      std::string name(event->name);
      if (name.starts_with(".") || !wildcard_match("*.idx", name)) continue;
      index_changed = true;
      if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) calls.mark_final(name);
    }
  }
}

// Reads the configuration again; a wrong one is logged and the one in force kept. The data
// directory stays the one whose state file this run holds.
void reload(web_config& config, notify_settings& settings, activity_log& log) {
  web_config fresh;
  if (std::optional<std::string> failure = read_web_config(fresh)) {
    log.write("Error - Configuration not read again: " + *failure + " !");
    return;
  }
  std::variant<notify_settings, std::string> checked =
      notify_settings_from(fresh, machine_host_name());
  if (auto* wrong = std::get_if<std::string>(&checked)) {
    log.write("Error - Configuration not read again: " + *wrong + " !");
    return;
  }
  notify_settings& next = std::get<notify_settings>(checked);
  if (next.data_directory != settings.data_directory) {
    log.write("Error - ansamat_path= changed: it takes effect when amw_notify is restarted !");
    next.data_directory = settings.data_directory;
    fresh.ansamat_path = config.ansamat_path;
  }
  config = std::move(fresh);
  settings = std::move(next);
  log.write("Configuration read again.");
}

int milliseconds_until(std::chrono::steady_clock::time_point moment) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      moment - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// A wake of the poll's time limit that asks for a check: the rescan or a call that waits, not
// a look at the transcription alone.
bool check_due(steady_time next_rescan, const notifier& calls) {
  const steady_time soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
  std::optional<steady_time> due = calls.next_due();
  return next_rescan <= soon || (due && *due <= soon);
}

// Runs work between checks: an io_error is logged and the next rescan put off, one of missing
// rights ends the program.
template <typename Work>
bool guarded(activity_log& log, steady_time& next_rescan, Work work) {
  try {
    return work();
  } catch (const io_error& failure) {
    log.write("Error - " + failure_text(failure) + " !");
    if (lacks_rights(failure.error_number())) throw;
    next_rescan = std::chrono::steady_clock::now() + pause_after_error;
    return false;
  }
}

// The stop and reload signals, blocked and read from a descriptor of their own.
unique_fd signal_reader() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT}) sigaddset(&signals, signal_number);
  // A stop signal blocked but never read would be lost: without both, the program ends.
  if (::sigprocmask(SIG_BLOCK, &signals, nullptr) != 0)
    throw_io_error("block the signals of", "amw_notify");
  unique_fd reader(::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK));
  if (!reader) throw_io_error("read the signals of", "amw_notify (signalfd)");
  return reader;
}

// The inotify watch on the data directory; without one the rescan alone finds the calls.
unique_fd directory_events(const std::string& directory, activity_log& log) {
  unique_fd events(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!events || ::inotify_add_watch(events.get(), directory.c_str(), watched_events) < 0)
    log.write("Error - No inotify watch on " + directory + ": " + std::strerror(errno) +
              "; checking every minute only !");
  return events;
}

// Waits in one poll for a signal, an event, the transcription's pipes, or the next moment
// something is due; watched holds the signals' and the events' descriptors and gets the rest.
int wait_for_work(std::vector<pollfd>& watched, steady_time next_rescan, const notifier& calls) {
  auto wake = next_rescan;
  for (auto due : {calls.next_due(), calls.transcription_due()})
    if (due && *due < wake) wake = *due;
  for (int descriptor : calls.transcription_descriptors())
    watched.push_back({descriptor, POLLIN, 0});
  int ready = ::poll(watched.data(), watched.size(), milliseconds_until(wake));
  if (ready < 0 && errno != EINTR) throw_io_error("poll", "inotify");
  return ready;
}

// A wake of the poll's time limit: one for the next recording of the backlog judges it without
// a check; true when a check is due.
bool after_time_limit(activity_log& log, steady_time& next_rescan, notifier& calls) {
  if (calls.backlog_due_now()) {
    guarded(log, next_rescan, [&] {
      calls.judge_backlog();
      return false;
    });
    return false;
  }
  return check_due(next_rescan, calls);
}

// Reads the signals that came, SIGHUP by reading the configuration again; true when one asks
// to end.
bool stop_signalled(int reader, const std::function<void()>& reload_configuration) {
  signalfd_siginfo received;
  bool stop = false;
  while (::read(reader, &received, sizeof received) == static_cast<ssize_t>(sizeof received)) {
    if (received.ssi_signo == SIGHUP)
      reload_configuration();
    else
      stop = true;
  }
  return stop;
}

}  // namespace

int watch_data_directory(web_config& config, notify_settings& settings, activity_log& log,
                         notifier& calls) {
  unique_fd signals = signal_reader();
  unique_fd events = directory_events(settings.data_directory, log);
  log.write("amw_notify started, watching " + settings.data_directory);
  // Once, at the start: a reload does not repeat it.
  if (!settings.sender_warning.empty()) log.write("Warning - " + settings.sender_warning + " !");

  auto next_rescan = std::chrono::steady_clock::now();
  bool check_now = true;
  for (;;) {
    // A state file it may not open stays so: the program ends, naming it, not to retry.
    if (check_now && guarded(log, next_rescan, [&] {
          if (calls.check() == notifier::outcome::stopped) return true;
          next_rescan = std::chrono::steady_clock::now() + rescan_interval;
          return false;
        }))
      break;
    check_now = false;
    std::vector<pollfd> watched = {{signals.get(), POLLIN, 0}, {events.get(), POLLIN, 0}};
    const int ready = wait_for_work(watched, next_rescan, calls);
    // A transcription that ended lets the calls that waited for it go.
    if (guarded(log, next_rescan, [&] { return calls.advance_transcription(); })) check_now = true;
    if (ready == 0 && after_time_limit(log, next_rescan, calls)) check_now = true;
    if (watched[1].revents & POLLIN) {
      ::poll(nullptr, 0, static_cast<int>(burst_time.count()));
      check_now = read_events(events.get(), calls) || check_now;
    }
    if ((watched[0].revents & POLLIN) &&
        stop_signalled(signals.get(), [&] { reload(config, settings, log); }))
      break;
  }
  calls.stop_transcription();
  log.write("amw_notify stopped.");
  return 0;
}

}  // namespace amw

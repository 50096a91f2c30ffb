// shell.cpp: the shell started with posix_spawn, and the watch over the request while it runs.
#include "platform/shell.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/environment.h"
#include "platform/retry.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace amw {

namespace {

// The signals with which a web server ends a CGI program it no longer waits for; a service
// leaves out SIGHUP.
constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};

// While a command runs, the stop signals and SIGCHLD are taken through a signalfd instead of
// their handlers; everything is put back as it was when the watch ends.
class signal_watch {
 public:
  explicit signal_watch(bool hangup_stops) {
    sigemptyset(&watched_);
    for (int signal_number : stop_signals)
      if (hangup_stops || signal_number != SIGHUP) sigaddset(&watched_, signal_number);
    sigaddset(&watched_, SIGCHLD);
    // A web server may leave SIGCHLD ignored; the kernel would then reap the child itself
    // and its exit code would be lost.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(SIGCHLD, &default_action, &previous_child_action_);
    sigprocmask(SIG_BLOCK, &watched_, &previous_mask_);
    descriptor_ = unique_fd(signalfd(-1, &watched_, SFD_CLOEXEC | SFD_NONBLOCK));
  }
  ~signal_watch() {
    descriptor_.reset();
    sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
    sigaction(SIGCHLD, &previous_child_action_, nullptr);
  }
  signal_watch(const signal_watch&) = delete;
  signal_watch& operator=(const signal_watch&) = delete;

  // The signalfd; -1 when there is none, which poll passes over.
  int descriptor() const { return descriptor_.get(); }
  const sigset_t& previous_mask() const { return previous_mask_; }

  // Reads the signals that arrived; true when one of them asks us to stop.
  bool stop_requested() const {
    signalfd_siginfo received[8];
    bool stop = false;
    for (;;) {
      ssize_t count = read(descriptor_.get(), received, sizeof received);
      if (count <= 0) return stop;
      for (size_t i = 0; i < static_cast<size_t>(count) / sizeof received[0]; ++i)
        if (received[i].ssi_signo != SIGCHLD) stop = true;
    }
  }

 private:
  sigset_t watched_;
  sigset_t previous_mask_;
  struct sigaction previous_child_action_ {};
  unique_fd descriptor_;
};

// The file actions and attributes of one start, destroyed when it is over.
struct spawn_setup {
  spawn_setup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~spawn_setup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  spawn_setup(const spawn_setup&) = delete;
  spawn_setup& operator=(const spawn_setup&) = delete;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

// The signals a child gets at their default action, whatever we do with them.
constexpr int defaulted_signals[] = {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGCHLD};

// The program's path: the word itself when it holds a '/', else the first executable of that
// name in our PATH, as posix_spawnp finds it; empty when there is none.
std::string program_path(const std::string& word) {
  if (word.find('/') != std::string::npos) return word;
  std::string search = environment_value("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
  for (size_t begin = 0; begin <= search.size();) {
    size_t end = std::min(search.find(':', begin), search.size());
    std::string folder = search.substr(begin, end - begin);
    std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + word;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    begin = end + 1;
  }
  return {};
}

// The descriptors a forked child takes as its standard streams; -1 keeps ours.
struct child_streams {
  int input = -1, output = -1, errors = -1;
};

// The child's side of fork(), where only calls safe after a fork may stand: its own group, its
// nice value, its streams and signals, then the program; an exec that fails reports its errno.
[[noreturn]] void become_program(const char* path, char* const* arguments, char* const* environment,
                                 const sigset_t& mask, child_streams streams, int niceness,
                                 int report) {
  ::setpgid(0, 0);
  if (niceness != 0) ::setpriority(PRIO_PROCESS, 0, niceness);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number : defaulted_signals) ::sigaction(signal_number, &default_action, nullptr);
  if (streams.input >= 0) ::dup2(streams.input, STDIN_FILENO);
  if (streams.output >= 0) ::dup2(streams.output, STDOUT_FILENO);
  if (streams.errors >= 0) ::dup2(streams.errors, STDERR_FILENO);
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);
  ::execve(path, arguments, environment);
  int error = errno;
  static_cast<void>(::write(report, &error, sizeof error));
  ::_exit(127);
}

// Starts the program with fork() and execve(), for what posix_spawn cannot set (a nice value).
pid_t fork_program(std::vector<std::string> words, char* const* environment, const sigset_t& mask,
                   child_streams streams, int niceness, int& error_number) {
  const std::string path = program_path(words.front());
  if (path.empty()) {
    error_number = ENOENT;
    return -1;
  }
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    error_number = errno;
    return -1;
  }
  pid_t child = ::fork();
  if (child == 0)
    become_program(path.c_str(), arguments.data(), environment, mask, streams, niceness, report[1]);
  error_number = errno;
  ::close(report[1]);
  unique_fd reported(report[0]);
  if (child < 0) return -1;
  ::setpgid(child, child);  // also here: a signal to the group may come before the child runs
  int error = 0;
  ssize_t count = retry_interrupted([&] { return ::read(reported.get(), &error, sizeof error); });
  if (count == static_cast<ssize_t>(sizeof error)) {
    int status;
    static_cast<void>(retry_interrupted([&] { return ::waitpid(child, &status, 0); }));
    error_number = error;
    return -1;
  }
  error_number = 0;
  return child;
}

// The child's start: its own process group, its streams, the signal mask we had without the
// signals we watch, and default actions for what we ignore or watch.
pid_t start_child(std::vector<std::string> words, char* const* environment, sigset_t child_mask,
                  const command_streams& streams, int niceness, int& error_number) {
  if (niceness != 0) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
      sigdelset(&child_mask, signal_number);
    const bool own_output = streams.output >= 0;
    return fork_program(std::move(words), environment, child_mask,
                        {streams.input, own_output ? streams.output : STDERR_FILENO,
                         own_output ? streams.output : -1},
                        niceness, error_number);
  }
  spawn_setup setup;
  posix_spawn_file_actions_t& actions = setup.actions;
  posix_spawnattr_t& attributes = setup.attributes;
  if (streams.input >= 0) posix_spawn_file_actions_adddup2(&actions, streams.input, STDIN_FILENO);
  if (streams.output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, streams.output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, streams.output, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  }
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
    sigdelset(&child_mask, signal_number);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigmask(&attributes, &child_mask);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal_number : defaulted_signals) sigaddset(&defaults, signal_number);
  posix_spawnattr_setsigdefault(&attributes, &defaults);

  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);
  pid_t child = -1;
  error_number =
      posix_spawnp(&child, arguments[0], &actions, &attributes, arguments.data(), environment);
  return error_number == 0 ? child : -1;
}

command_result ended(int status) {
  command_result result;
  if (WIFEXITED(status)) {
    result.how = command_result::end::exited;
    result.exit_code = WEXITSTATUS(status);
  } else {
    result.how = command_result::end::abnormal;
  }
  return result;
}

// Kills the child's whole group (the shell and whatever it started) and reaps the child.
void kill_group(pid_t child) {
  kill(-child, SIGKILL);
  int status;
  static_cast<void>(retry_interrupted([&] { return waitpid(child, &status, 0); }));
}

}  // namespace

// Asks the child's group to end, gives it the grace to, then kills what is left of it: the
// group outlives its first process while any of its children runs.
void end_process_group(pid_t child) {
  constexpr auto grace = std::chrono::seconds(2);
  kill(-child, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  int status;
  while (waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
    usleep(20 * 1000);
  kill_group(child);
}

namespace {

// Waits for the child while watching the stop signals, our standard output and the deadline.
command_result wait_for(pid_t child, const signal_watch& watch, const command_streams& streams,
                        std::chrono::milliseconds time_limit) {
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  bool watch_output = streams.watch_output;
  for (;;) {
    int status;
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return ended(status);
    if (done < 0 && errno != EINTR) return {command_result::end::abnormal, 0, errno};
    // Standard output reports POLLERR or POLLHUP once the web server has closed its end.
    pollfd watched[2] = {{watch.descriptor(), POLLIN, 0},
                         {watch_output ? STDOUT_FILENO : -1, 0, 0}};
    // Without a signalfd the child's end is only seen by looking again now and then.
    int timeout = watch.descriptor() < 0 ? 100 : -1;
    if (time_limit.count() > 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        end_process_group(child);
        return {command_result::end::timed_out, 0, 0};
      }
      if (timeout < 0 || left.count() < timeout) timeout = static_cast<int>(left.count()) + 1;
    }
    if (poll(watched, 2, timeout) < 0) continue;
    if (watched[1].revents & POLLNVAL) watch_output = false;
    bool stop = (watched[0].revents & POLLIN) && watch.stop_requested();
    if (stop || (watched[1].revents & (POLLERR | POLLHUP))) {
      kill_group(child);
      return {command_result::end::stopped, 0, 0};
    }
  }
}

}  // namespace

std::string shell_quote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted.push_back(c);
  }
  quoted.push_back('\'');
  return quoted;
}

std::string command_shell() {
  std::optional<std::string> named = environment_value("COMSPEC");
  return named && !named->empty() ? *named : std::string("/bin/sh");
}

command_result run_shell_command(const std::string& command, const command_streams& streams) {
  signal_watch watch(streams.hangup_stops);
  command_result result;
  pid_t child = start_child({command_shell(), "-c", command}, environ, watch.previous_mask(),
                            streams, 0, result.error_number);
  if (child < 0) return result;
  return wait_for(child, watch, streams, std::chrono::milliseconds(0));
}

command_result run_program(const program_start& program, const command_streams& streams) {
  command_result result;
  if (program.words.empty()) {
    result.error_number = ENOENT;
    return result;
  }
  std::vector<std::string> entries = program.environment;
  std::vector<char*> environment;
  for (std::string& entry : entries) environment.push_back(entry.data());
  environment.push_back(nullptr);
  signal_watch watch(streams.hangup_stops);
  pid_t child = start_child(program.words, environment.data(), watch.previous_mask(), streams,
                            program.niceness, result.error_number);
  if (child < 0) return result;
  return wait_for(child, watch, streams, program.time_limit);
}

// Pipes for the child's output: ours to read (non-blocking), its end to write; both close on exec.
bool output_pipe(unique_fd& ours, unique_fd& its) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  ours = unique_fd(ends[0]);
  its = unique_fd(ends[1]);
  return ::fcntl(ours.get(), F_SETFL, O_NONBLOCK) == 0;
}

started_program start_program(const program_start& program, int input) {
  started_program started;
  unique_fd output, errors;
  if (program.words.empty()) {
    started.error_number = ENOENT;
    return started;
  }
  if (!output_pipe(started.output, output) || !output_pipe(started.errors, errors)) {
    started.error_number = errno;
    started.output.reset();
    started.errors.reset();
    return started;
  }
  std::vector<std::string> entries = program.environment;
  std::vector<char*> environment;
  for (std::string& entry : entries) environment.push_back(entry.data());
  environment.push_back(nullptr);
  sigset_t nothing_blocked;
  sigemptyset(&nothing_blocked);
  started.pid =
      fork_program(program.words, environment.data(), nothing_blocked,
                   {input, output.get(), errors.get()}, program.niceness, started.error_number);
  if (started.pid < 0) {
    started.output.reset();
    started.errors.reset();
  }
  return started;
}

}  // namespace amw

// stop_request.cpp: plays a web server that gives up on a request half way.
//
//   stop_request term|close file:PATH|bytes:N PROGRAM [ARGS...]
//
// Starts PROGRAM (with this process's environment) with its standard output on a pipe and
// reads that pipe. When PATH exists (for instance a marker the encoder writes once it runs),
// or when N bytes of output have arrived, it sends SIGTERM to the program (term) or closes its
// end of the pipe (close), then waits for the program and prints "exit=N" or "signal=N" and
// "bytes=N". Gives up after 20 seconds without the trigger, killing the program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: stop_request term|close file:PATH|bytes:N PROGRAM...\n");
    return 2;
  }
  std::string how = argv[1], trigger = argv[2];
  bool by_file = trigger.starts_with("file:");
  std::string path = by_file ? trigger.substr(5) : "";
  size_t byte_limit = by_file ? 0 : std::strtoul(trigger.substr(6).c_str(), nullptr, 10);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return 2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t child;
  if (posix_spawn(&child, argv[3], &actions, nullptr, argv + 3, environ) != 0) return 2;
  close(out[1]);

  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  size_t bytes = 0;
  bool triggered = false, open_end = true;
  char buffer[65536];
  while (!triggered && std::chrono::steady_clock::now() < give_up) {
    pollfd watched = {out[0], POLLIN, 0};
    if (poll(&watched, 1, 10) > 0) {
      ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;  // the program ended before the trigger
      bytes += static_cast<size_t>(n);
    }
    triggered = by_file ? access(path.c_str(), F_OK) == 0 : bytes >= byte_limit;
  }
  if (!triggered) {
    kill(child, SIGKILL);
  } else if (how == "term") {
    kill(child, SIGTERM);
  } else {
    close(out[0]);
    open_end = false;
  }
  if (open_end) {  // keep reading, so the program is not held up by a full pipe
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) bytes += static_cast<size_t>(n);
    close(out[0]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!triggered) std::printf("trigger=missed ");
  if (WIFEXITED(status))
    std::printf("exit=%d bytes=%zu\n", WEXITSTATUS(status), bytes);
  else
    std::printf("signal=%d bytes=%zu\n", WTERMSIG(status), bytes);
  return 0;
}

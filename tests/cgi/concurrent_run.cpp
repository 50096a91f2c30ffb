// concurrent_run.cpp: forked writers and one polling reader, as the answering machine reads.
#include "cgi/concurrent_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace amw::test {

concurrent_outcome run_while_reading(const concurrent_run& run) {
  int running = 0;
  for (int k = 0; k < run.writers; ++k) {
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork");
    if (child == 0) {
      int failures = 0;
      for (int i = 0; i < run.rounds; ++i) {
        cgi_result result = run_cgi(run.request(k, i));
        if (result.exit_code != 0 || !run.page_ok(result.output)) ++failures;
      }
      // _exit skips the exit handlers and static destructors inherited from the test process,
      // which are the parent's to run.
      _exit(failures == 0 ? 0 : 1);
    }
    ++running;
  }
  concurrent_outcome outcome;
  while (running > 0) {
    // Absence is tested by a separate open, because read_file returns an empty string for a
    // missing file and the read would count as partial.
    int descriptor = open(run.watched_file.c_str(), O_RDONLY);
    if (descriptor < 0) {
      ++outcome.absent;
    } else {
      close(descriptor);
      if (!run.is_whole(read_file(run.watched_file))) ++outcome.partial;
    }
    ++outcome.reads;
    int status;
    // WNOHANG returns 0 while no writer has newly ended, so polling goes on; each read is followed
    // by at most one writer being collected.
    if (waitpid(-1, &status, WNOHANG) > 0) {
      --running;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++outcome.failed_writers;
    }
  }
  return outcome;
}

}  // namespace amw::test

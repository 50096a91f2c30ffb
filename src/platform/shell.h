// shell.h: running a configured command line through the system's shell and waiting for it.
//
// The answering machine's tools are configured as command lines (program and options), run
// the way the original platform ran them through its command processor: here "/bin/sh -c"
// + command, or the shell that COMSPEC names when it is set. The command runs in a process
// group of its own with its standard output sent to standard error, so nothing it prints
// can end up in the response. While it runs, the request is watched: when the web server
// stops us (SIGTERM, SIGINT, SIGHUP) or closes its end of standard output, the whole group
// is killed and the run reported as stopped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_fd.h"

namespace amw {

struct command_result {
  enum class end {
    exited,       // exit_code holds the command's exit code
    abnormal,     // ended by a signal of its own
    not_started,  // the shell could not be started; error_number says why
    stopped,      // the request was stopped and the command killed
    timed_out,    // it ran longer than its time limit, and its process group was ended
  };
  end how = end::not_started;
  int exit_code = 0;
  int error_number = 0;
};

// The text as one word for the shell: in single quotes, each ' written as '\''.
std::string shell_quote(std::string_view text);

// The shell that runs command lines: COMSPEC when it is set and not empty, else /bin/sh.
std::string command_shell();

// Where a command's standard streams go. By default (a CGI request) it reads our standard
// input, its standard output goes to our standard error, and the run is stopped when the web
// server closes our standard output or sends SIGHUP. A service gives its own descriptors and
// keeps SIGHUP for itself (it means "read the configuration again").
struct command_streams {
  int input = -1;   // the command's standard input; -1 for ours
  int output = -1;  // its standard output and standard error; -1 for the default
  bool watch_output = true;
  bool hangup_stops = true;
};

// Runs the command line through command_shell() with "-c" and waits until it ends.
[[nodiscard]] command_result run_shell_command(const std::string& command,
                                               const command_streams& streams = {});

// A program started without a shell: its words as they are, and an environment of exactly
// the given "NAME=value" entries.
struct program_start {
  std::vector<std::string> words;  // the program first: found by PATH when it holds no '/'
  std::vector<std::string> environment;
  // After it, the process group is sent SIGTERM, and SIGKILL what is left of it 2 s later;
  // zero for none.
  std::chrono::milliseconds time_limit{0};
  // The child's nice value, set before it becomes the program (a background job gives 19);
  // zero keeps ours.
  int niceness = 0;
};

// Runs the program in a process group of its own, watched like run_shell_command, and waits
// until it ends or its time limit ends it.
[[nodiscard]] command_result run_program(const program_start& program,
                                         const command_streams& streams);

// A program started to run beside its caller, who watches its output and reaps it.
struct started_program {
  pid_t pid = -1;    // also its process group's id; -1 when it could not start
  unique_fd output;  // the read ends of its standard output and standard error, non-blocking
  unique_fd errors;
  int error_number = 0;  // why it could not start
};

// Starts the program in a process group of its own, its standard input from input, every
// signal unblocked and at its default action, its time limit not watched (the caller's
// business); the program word is found by our PATH when it holds no '/'.
[[nodiscard]] started_program start_program(const program_start& program, int input);

// The whole group of a started child asked to end (SIGTERM), given 2 s, then killed, and the
// child reaped.
void end_process_group(pid_t child);

}  // namespace amw

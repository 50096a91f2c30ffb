// password_input.cpp: a line read byte by byte into a buffer that is wiped afterwards.
#include "passwd/password_input.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "passwd/password_hash.h"
#include "platform/unique_fd.h"
#include "text/text.h"

namespace amw {

namespace {

// Longer input is refused rather than cut: a cut password would not be the one typed.
constexpr size_t longest_line = 1024;

enum class line_result { read, end_of_input, too_long, error };

// Reads up to a newline into line (which never reallocates, so no copy is left behind).
line_result read_line(int descriptor, std::string& line) {
  line.clear();
  line.reserve(longest_line);
  for (;;) {
    char c;
    ssize_t got = read_some(descriptor, &c, 1);
    if (got < 0) return line_result::error;
    if (got == 0) return line.empty() ? line_result::end_of_input : line_result::read;
    if (c == '\n') break;
    if (line.size() == longest_line) return line_result::too_long;
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line_result::read;
}

std::string line_problem(line_result result) {
  switch (result) {
    case line_result::read:
      return "";
    case line_result::end_of_input:
      return "no password given";
    case line_result::too_long:
      return "the password is too long";
    case line_result::error:
      return std::string("cannot read the password: ") + strerror(errno);
  }
  return "";
}

// The terminal's settings before echo went off, for the signal handler to put back.
int terminal_descriptor = -1;
termios terminal_before;

void restore_terminal() {
  if (terminal_descriptor >= 0) ::tcsetattr(terminal_descriptor, TCSAFLUSH, &terminal_before);
}

constexpr int ending_signals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Puts the terminal back, then ends the command as the signal would have.
void restore_and_end(int signal_number) {
  restore_terminal();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Echo off (the newline still shows) from construction to destruction.
class hidden_input {
 public:
  explicit hidden_input(int descriptor) {
    if (::tcgetattr(descriptor, &terminal_before) != 0) return;
    terminal_descriptor = descriptor;
    for (int signal_number : ending_signals) std::signal(signal_number, restore_and_end);
    termios quiet = terminal_before;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(descriptor, TCSAFLUSH, &quiet);
  }
  ~hidden_input() {
    restore_terminal();
    for (int signal_number : ending_signals) std::signal(signal_number, SIG_DFL);
    terminal_descriptor = -1;
  }
  hidden_input(const hidden_input&) = delete;
  hidden_input& operator=(const hidden_input&) = delete;
};

// Echo goes off before the prompt shows: what is typed after the prompt is never echoed, nor
// thrown away by the flush that switching the terminal does.
line_result ask(int terminal, std::string_view prompt, std::string& answer) {
  hidden_input hidden(terminal);
  if (::write(terminal, prompt.data(), prompt.size()) < 0) return line_result::error;
  return read_line(terminal, answer);
}

}  // namespace

password_answer ask_on_terminal() {
  password_answer answer;
  unique_fd held = open_file("/dev/tty", O_RDWR | O_NOCTTY);
  int terminal = held.get();
  if (!held) {
    answer.problem = "no terminal to ask on: give the password on standard input with --stdin";
    return answer;
  }
  std::string again;
  answer.problem = line_problem(ask(terminal, "New password: ", answer.password));
  if (answer.problem.empty()) answer.problem = line_problem(ask(terminal, "Repeat it: ", again));
  if (answer.problem.empty() && again != answer.password)
    answer.problem = "the two passwords differ";
  wipe(again);
  if (!answer.problem.empty()) wipe(answer.password);
  return answer;
}

password_answer read_from_stdin() {
  password_answer answer;
  answer.problem = line_problem(read_line(STDIN_FILENO, answer.password));
  if (!answer.problem.empty()) wipe(answer.password);
  return answer;
}

}  // namespace amw

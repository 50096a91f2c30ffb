// passwd_command_test.cpp: ansamatweb-passwd run as the administrator runs it, on a terminal
// and with --stdin, and the login of the real ansamatweb with the password it set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cgi/cgi_run.h"

namespace amw::test {
namespace {

const std::string command = std::string(AMW_BIN_DIR) + "/ansamatweb-passwd";
// The password starts empty, so a login that succeeds later can only come from the command's own
// change. password_line relies on the CR that ends each line.
const std::string account = "amw_user=owner\r\namw_password=\r\nsession_timeout=600\r\n";

struct run_result {
  std::string output;  // standard output and standard error, or the terminal's transcript
  int exit_code = -1;
};

// Waits for the child to end. A child killed by a signal gives -1, which no normal exit status can
// equal.
int exit_code_of(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the command in a session of its own without a terminal, the input on standard input.
run_result run_without_terminal(const std::vector<std::string>& arguments,
                                const std::string& input) {
  // A directory apart from the test's own, so the captured input and output never show up beside
  // the configuration being checked.
  temp_dir io;
  io.write("in", input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, (io.path() + "in").c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (io.path() + "out").c_str(), O_WRONLY | O_CREAT,
                                   0600);
  // File actions run in the order they were added: descriptor 1 must already be the output file
  // when 2 is made a copy of it.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A new session has no controlling terminal, so the command cannot reach the one the tests may
  // have been started from.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // posix_spawn wants non-const pointers but does not write through them. They point into command
  // and arguments, which outlive the call.
  std::vector<char*> argv{const_cast<char*>(command.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child;
  int failed = posix_spawn(&child, command.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // A command that could not be started returns no output and the default exit code -1.
  if (failed != 0) return {};
  // The wait comes before the output is read, so the file is complete by then.
  int code = exit_code_of(child);
  return {io.read("out"), code};
}

// Reads the terminal until the transcript ends with the text (or the command ends).
bool read_until(int terminal, std::string& transcript, const std::string& text) {
  // A prompt may arrive split over several reads, so the end of the whole transcript is compared,
  // not the latest piece.
  while (!transcript.ends_with(text)) {
    pollfd ready{terminal, POLLIN, 0};
    // The ten seconds apply to each wait for more output, not to the whole dialogue; a timeout or
    // an error gives false.
    if (::poll(&ready, 1, 10000) <= 0) return false;
    char buffer[256];
    ssize_t got = ::read(terminal, buffer, sizeof buffer);
    // On Linux, reading a terminal whose other side has closed fails with EIO instead of returning
    // 0, so both count as the end.
    if (got <= 0) return false;
    transcript.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

// Runs the command on a new terminal and types each answer after its prompt.
run_result run_on_terminal(const std::string& config_file,
                           const std::vector<std::pair<std::string, std::string>>& dialogue) {
  int terminal;
  // The child gets the new terminal as its controlling terminal and as standard input, output and
  // error, so the transcript also shows whatever the terminal echoes.
  pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return {};
  if (child == 0) {
    ::execl(command.c_str(), command.c_str(), "--config", config_file.c_str(), nullptr);
    ::_exit(127);
  }
  run_result result;
  for (const auto& [prompt, answer] : dialogue) {
    // Each answer waits for its prompt, since input sent while echo is still on would appear in
    // the transcript. A missing prompt ends the dialogue but keeps the text so far for the failure
    // message.
    if (!read_until(terminal, result.output, prompt)) break;
    ::write(terminal, answer.data(), answer.size());
  }
  read_until(terminal, result.output, "\x04");  // to the end: the command closes the terminal
  ::close(terminal);
  // The terminal is closed before this wait, so a command still expecting an answer gets a hang-up
  // and does not block the test.
  result.exit_code = exit_code_of(child);
  return result;
}

// Returns the text from the key up to, but without, the CR. A file that lacks the key makes substr
// throw, which fails the test.
std::string password_line(const temp_dir& dir) {
  std::string content = dir.read("ansamatweb.cfg");
  size_t start = content.find("amw_password=");
  return content.substr(start, content.find('\r', start) - start);
}

// The password goes into the form body as it is, so the caller must pass it form-encoded.
// Admission shows as a redirect that sets the session cookie at the very start of the output.
bool login_admits(const temp_dir& dir, const std::string& password) {
  cgi_result page = run_cgi({.program = "ansamatweb",
                             .environment = {{"ANSAMAT", dir.path()}},
                             .body = "name=owner&password=" + password});
  return page.output.starts_with("Status: 303 See Other\r\nSet-Cookie: amw_session=");
}

TEST(PasswdCommand, StdinSetsAPasswordTheLoginAdmits) {
  temp_dir dir;
  dir.write("ansamatweb.cfg", account);
  EXPECT_FALSE(login_admits(dir, ""));  // no password: nobody is admitted
  // The input line ends with CR LF, while the login below sends the bare password: it is admitted
  // only if the line end was left out of the stored password.
  run_result result =
      run_without_terminal({"--stdin", "--config", dir.path() + "ansamatweb.cfg"}, "Geheim-42\r\n");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output.find("Geheim"), std::string::npos);
  // The lock is taken elsewhere: the configuration's directory gets no file of the command.
  EXPECT_FALSE(dir.exists(".ansamatweb.cfg.lock"));
  EXPECT_FALSE(dir.exists("ansamatweb.cfg.new"));
  // $6$ is the crypt prefix of a SHA-512 hash.
  EXPECT_TRUE(password_line(dir).starts_with("amw_password=$6$"));
  EXPECT_EQ(dir.read("ansamatweb.cfg").find("Geheim"), std::string::npos);
  EXPECT_TRUE(login_admits(dir, "Geheim-42"));
  EXPECT_FALSE(login_admits(dir, "Geheim-43"));
  // Read after the logins, so it covers what they logged as well as what the command did.
  EXPECT_EQ(dir.read("ansamatweb.log").find("Geheim"), std::string::npos);
}

TEST(PasswdCommand, RefusalsLeaveTheFileAsItWas) {
  // Exit code 1 stands for a refused password or file, 2 for a wrong command line. The long input
  // has 61 characters, one more than the 60 its message names.
  struct {
    const char* what;
    std::vector<std::string> arguments;  // the file's path is added after these
    std::string input;
    int exit_code;
    std::string message;
  } cases[] = {
      {"empty line", {"--stdin"}, "\n", 1, "the password is empty"},
      {"no input", {"--stdin"}, "", 1, "no password given"},
      {"too long for the form", {"--stdin"}, std::string(61, 'p') + "\n", 1, "60 characters"},
      {"no terminal to ask on", {}, "secret\n", 1, "--stdin"},
      {"unknown argument", {"--user"}, "", 2, "usage:"},
  };
  for (const auto& c : cases) {
    // Each case starts from a new directory, so a file changed by one case cannot hide or cause a
    // failure in the next.
    temp_dir dir;
    dir.write("ansamatweb.cfg", account);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--config", dir.path() + "ansamatweb.cfg"});
    run_result result = run_without_terminal(arguments, c.input);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.what << ": " << result.output;
    EXPECT_EQ(dir.read("ansamatweb.cfg"), account) << c.what;
  }
  run_result missing = run_without_terminal({"--stdin", "--config", "/nonexistent/a.cfg"}, "pw\n");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.output.find("/nonexistent/a.cfg"), std::string::npos);
}

TEST(PasswdCommand, TerminalAsksTwiceWithoutEcho) {
  temp_dir dir;
  dir.write("ansamatweb.cfg", account);
  run_result result =
      run_on_terminal(dir.path() + "ansamatweb.cfg",
                      {{"New password: ", "Tele-Fon 7\n"}, {"Repeat it: ", "Tele-Fon 7\n"}});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  // The transcript would hold the typed password if the command had left echo on.
  EXPECT_EQ(result.output.find("Tele-Fon"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("password set in"), std::string::npos) << result.output;
  // In a form body '+' stands for a space, so this sends "Tele-Fon 7" and shows that the inner
  // space was kept.
  EXPECT_TRUE(login_admits(dir, "Tele-Fon+7"));
}

TEST(PasswdCommand, TerminalAnswersThatDifferChangeNothing) {
  temp_dir dir;
  dir.write("ansamatweb.cfg", account);
  run_result result = run_on_terminal(dir.path() + "ansamatweb.cfg",
                                      {{"New password: ", "first\n"}, {"Repeat it: ", "second\n"}});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("the two passwords differ"), std::string::npos) << result.output;
  // The first answer must stay hidden on the failing path too.
  EXPECT_EQ(result.output.find("first"), std::string::npos);
  EXPECT_EQ(dir.read("ansamatweb.cfg"), account);
}

}  // namespace
}  // namespace amw::test

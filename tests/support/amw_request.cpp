// amw_request: runs a program with the CGI environment of one request, as a web server would,
// for the shell scripts of the reliability suite and the benchmarks.
//
//   amw_request [--query TEXT] [--remote-addr ADDRESS] [--data-dir DIR] [--method NAME]
//               [--body TEXT] [NAME=VALUE]... PROGRAM [ARG]...
//   amw_request --print [the same options] [NAME=VALUE]...
//
// The program gets exactly that environment (see cgi_environment.h) and nothing of this
// process's own. It runs in this process's place, so that a script's $! is the program's id
// and a wrapper (strace, stop_request) can stand between amw_request and the program. A
// body is put on standard input. Run as root, it first gives the data directory to the fixture
// owner (fixture_owner.h), so that the program, which takes that directory's owner, can run;
// and so the directory AMW_ENC_DIR names, where the reliability checks' encoder, run by the
// program, keeps its record.
// --print writes the environment instead, one variable a line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/cgi_environment.h"
#include "support/fixture_owner.h"

extern char** environ;

namespace {

using amw::test::cgi_environment;

struct request_command {
  cgi_environment environment;
  bool print = false;
  std::vector<char*> program;  // the program and its arguments; empty with --print
};

[[noreturn]] void fail(const std::string& problem) {
  std::fprintf(stderr, "amw_request: %s\n", problem.c_str());
  std::exit(2);
}

// NAME=VALUE, where NAME holds no '/', so that a program's path is never taken for one.
bool is_variable(std::string_view word) {
  size_t equals = word.find('=');
  return equals != std::string_view::npos && equals > 0 &&
         word.substr(0, equals).find('/') == std::string_view::npos;
}

request_command parse(int argc, char** argv) {
  static const std::map<std::string_view, std::string cgi_environment::*> options = {
      {"--query", &cgi_environment::query},       {"--remote-addr", &cgi_environment::remote_addr},
      {"--data-dir", &cgi_environment::data_dir}, {"--method", &cgi_environment::method},
      {"--body", &cgi_environment::body},
  };
  request_command command;
  int next = 1;
  for (; next < argc; ++next) {
    std::string_view word = argv[next];
    if (word == "--print") {
      command.print = true;
      continue;
    }
    auto option = options.find(word);
    if (option == options.end()) break;
    if (next + 1 == argc) fail(std::string(word) + " needs a value");
    command.environment.*(option->second) = argv[++next];
  }
  for (; next < argc && is_variable(argv[next]); ++next) {
    std::string_view word = argv[next];
    size_t equals = word.find('=');
    command.environment.variables[std::string(word.substr(0, equals))] = word.substr(equals + 1);
  }
  command.program.assign(argv + next, argv + argc);
  if (command.print && !command.program.empty()) fail("--print runs no program");
  if (!command.print && command.program.empty()) fail("no program to run (see its source)");
  command.program.push_back(nullptr);
  return command;
}

// Standard input becomes a pipe that already holds the whole body, so that the program can
// run in this process's place with nobody left to write it.
void put_body_on_standard_input(const std::string& body) {
  int ends[2];
  if (pipe(ends) != 0 || fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) fail("pipe failed");
  if (static_cast<size_t>(fcntl(ends[1], F_GETPIPE_SZ)) < body.size())
    fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(body.size()));
  if (write(ends[1], body.data(), body.size()) != static_cast<ssize_t>(body.size()))
    fail("the body does not fit into a pipe");
  close(ends[1]);
  if (dup2(ends[0], STDIN_FILENO) < 0) fail("dup2 failed");
  close(ends[0]);
}

}  // namespace

int main(int argc, char** argv) {
  request_command command = parse(argc, argv);
  std::vector<std::string> list = amw::test::environment_list(command.environment);
  if (command.print) {
    for (const std::string& variable : list) std::printf("%s\n", variable.c_str());
    return 0;
  }
  if (!command.environment.data_dir.empty()) amw::test::hand_over(command.environment.data_dir);
  if (auto record = command.environment.variables.find("AMW_ENC_DIR");
      record != command.environment.variables.end())
    amw::test::hand_over(record->second);
  if (!command.environment.body.empty()) put_body_on_standard_input(command.environment.body);
  std::vector<char*> variables;
  for (std::string& variable : list) variables.push_back(variable.data());
  variables.push_back(nullptr);
  // The program is looked for on the request's PATH, as env -i NAME=VALUE... PROGRAM does.
  environ = variables.data();
  execvp(command.program[0], command.program.data());
  std::fprintf(stderr, "amw_request: cannot run %s: %s\n", command.program[0],
               std::strerror(errno));
  return 127;
}

// amw_request: runs a program with the CGI environment of one request, as a web server would,
// for the shell scripts of the reliability suite and the benchmarks.
//
//   amw_request [--query TEXT] [--remote-addr ADDRESS] [--data-dir DIR] [--method NAME]
//               [--body TEXT] [NAME=VALUE]... PROGRAM [ARG]...
//   amw_request --print [the same options] [NAME=VALUE]... [PROGRAM [ARG]...]
//   amw_request --help
//
// The program gets exactly that environment (see cgi_environment.h) and nothing of this
// process's own. It runs in this process's place, so that a script's $! is the program's id
// and a wrapper (strace, stop_request) can stand between amw_request and the program. A
// body is put on standard input. --print writes the environment instead, one variable a
// line, and runs nothing. A usage error exits 64 (EX_USAGE, as sysexits has it). Run as root,
// it first gives a data directory that root owns to the fixture owner (fixture_owner.h), so
// that the program, which takes that directory's owner, can run; and so the directory
// AMW_ENC_DIR names, where the reliability checks' encoder, run by the program, keeps its
// record. A directory someone else owns (the demo's, www-data's) is left as it is.
#include <fcntl.h>
#include <sys/stat.h>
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

constexpr int exit_usage = 64;   // EX_USAGE
constexpr int exit_system = 71;  // EX_OSERR

constexpr const char* usage =
    "usage: amw_request [OPTION]... [NAME=VALUE]... PROGRAM [ARG]...\n"
    "       amw_request --print [OPTION]... [NAME=VALUE]... [PROGRAM [ARG]...]\n"
    "Runs PROGRAM with the CGI environment of one request, as a web server would, and\n"
    "nothing of this shell's own environment (PROGRAM is looked for on the request's PATH).\n"
    "  --query TEXT          QUERY_STRING\n"
    "  --remote-addr ADDR    REMOTE_ADDR (default 192.168.1.20)\n"
    "  --data-dir DIR        ANSAMAT: the data directory that holds ansamatweb.cfg\n"
    "  --method NAME         REQUEST_METHOD (default GET, or POST with a body)\n"
    "  --body TEXT           a form body on standard input, with its length and type\n"
    "  NAME=VALUE            any further variable (HTTP_COOKIE=..., HTTP_HOST=...)\n"
    "  --print               write the environment, one variable a line; run nothing\n"
    "  --help                this text\n"
    "Example:\n"
    "  amw_request --data-dir /tmp/amw-demo --query status --remote-addr 127.0.0.1 \\\n"
    "    build/bin/amw_status\n";

struct request_command {
  cgi_environment environment;
  bool print = false;
  std::vector<char*> program;  // the program and its arguments; not run with --print
};

[[noreturn]] void fail(const std::string& problem, int exit_code) {
  std::fprintf(stderr, "amw_request: %s\n", problem.c_str());
  std::exit(exit_code);
}

[[noreturn]] void misuse(const std::string& problem) {
  fail(problem + " (see amw_request --help)", exit_usage);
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
    if (word == "--help") {
      std::fputs(usage, stdout);
      std::exit(0);
    }
    if (word == "--print") {
      command.print = true;
      continue;
    }
    auto option = options.find(word);
    if (option == options.end()) {
      // No program of ours is named like an option: the word is a mistyped one.
      if (word.starts_with("--")) misuse("unknown option " + std::string(word));
      break;
    }
    if (next + 1 == argc) misuse(std::string(word) + " needs a value");
    command.environment.*(option->second) = argv[++next];
  }
  for (; next < argc && is_variable(argv[next]); ++next) {
    std::string_view word = argv[next];
    size_t equals = word.find('=');
    command.environment.variables[std::string(word.substr(0, equals))] = word.substr(equals + 1);
  }
  command.program.assign(argv + next, argv + argc);
  if (!command.print && command.program.empty()) misuse("no program to run");
  command.program.push_back(nullptr);
  return command;
}

// Standard input becomes a pipe that already holds the whole body, so that the program can
// run in this process's place with nobody left to write it.
void put_body_on_standard_input(const std::string& body) {
  int ends[2];
  if (pipe(ends) != 0 || fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) fail("pipe failed", exit_system);
  if (static_cast<size_t>(fcntl(ends[1], F_GETPIPE_SZ)) < body.size())
    fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(body.size()));
  if (write(ends[1], body.data(), body.size()) != static_cast<ssize_t>(body.size()))
    fail("the body does not fit into a pipe", exit_system);
  close(ends[1]);
  if (dup2(ends[0], STDIN_FILENO) < 0) fail("dup2 failed", exit_system);
  close(ends[0]);
}

// A directory that root owns would stop the program (exit 77): it goes to the fixture owner.
void hand_over_from_root(const std::string& directory) {
  struct stat info;
  if (::stat(directory.c_str(), &info) == 0 && info.st_uid == 0) amw::test::hand_over(directory);
}

}  // namespace

int main(int argc, char** argv) {
  request_command command = parse(argc, argv);
  std::vector<std::string> list = amw::test::environment_list(command.environment);
  if (command.print) {
    for (const std::string& variable : list) std::printf("%s\n", variable.c_str());
    return 0;
  }
  if (!command.environment.data_dir.empty()) hand_over_from_root(command.environment.data_dir);
  if (auto record = command.environment.variables.find("AMW_ENC_DIR");
      record != command.environment.variables.end())
    hand_over_from_root(record->second);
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

// cgi_run.cpp: starting a built program with a CGI environment.
#include "cgi_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace amw::test {

namespace {

void drain(int out_fd, int err_fd, size_t output_limit, cgi_result& result) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_count = 2;
  if (output_limit == 0) {  // a client gone before the first byte: run_cgi closed it
    fds[0].fd = -1;
    --open_count;
  }
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t count = read(fds[i].fd, buffer, sizeof buffer);
      if (count <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      (i == 0 ? result.output : result.errors).append(buffer, static_cast<size_t>(count));
      if (i == 0 && result.output.size() >= output_limit) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

// The directories handed over to the fixture owner while they live. Tests that run programs
// side by side (concurrent_run) start them from several threads.
std::mutex handed_over_lock;
std::set<std::string>& handed_over_dirs() {
  static std::set<std::string> dirs;
  return dirs;
}

void hand_over_fixtures() {
  if (!unprivileged_owner()) return;
  std::lock_guard<std::mutex> held(handed_over_lock);
  for (const std::string& directory : handed_over_dirs()) hand_over(directory);
}

}  // namespace

cgi_result run_cgi(const cgi_call& call) {
  hand_over_fixtures();
  // The address the web server says the program has, unless the test says otherwise.
  std::map<std::string, std::string> variables = call.environment;
  variables.emplace("SCRIPT_NAME", "/cgi-bin/" + call.program);
  std::vector<std::string> texts = environment_list({.query = call.query,
                                                     .remote_addr = call.remote_addr,
                                                     .body = call.body,
                                                     .variables = variables});
  std::vector<char*> envp;
  for (std::string& text : texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
    throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  if (!call.working_directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, call.working_directory.c_str());
  std::string program = std::string(AMW_BIN_DIR) + "/" + call.program;
  char* argv[] = {program.data(), nullptr};
  // A client gone before the first byte is gone before the program starts, so that its first
  // write fails however the two processes are scheduled.
  if (call.close_output_after == 0) close(out_pipe[0]);
  pid_t child;
  int failed = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (failed != 0) throw std::runtime_error("cannot start " + program);
  if (!call.body.empty()) {
    // A program may end without reading its body (a refused request): the write then fails
    // with EPIPE, which must not end the test process with SIGPIPE.
    static const bool broken_pipe_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)broken_pipe_ignored;
    ssize_t ignored = write(in_pipe[1], call.body.data(), call.body.size());
    (void)ignored;
  }
  close(in_pipe[1]);
  cgi_result result;
  drain(out_pipe[0], err_pipe[0], call.close_output_after, result);
  int status = 0;
  waitpid(child, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

temp_dir::temp_dir(fixture_ownership ownership) {
  std::string pattern = (std::filesystem::temp_directory_path() / "amw-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern + "/";
  if (ownership != fixture_ownership::handed_over) return;
  std::lock_guard<std::mutex> held(handed_over_lock);
  handed_over_dirs().insert(path_);
}

temp_dir::~temp_dir() {
  {
    std::lock_guard<std::mutex> held(handed_over_lock);
    handed_over_dirs().erase(path_);
  }
  std::error_code ignored;
  // A test may have made a directory read-only; give the rights back before removing.
  for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void temp_dir::write(const std::string& name, const std::string& content) const {
  std::filesystem::path target = path_ + name;
  std::filesystem::create_directories(target.parent_path());
  write_file(target.string(), content);
}

std::string temp_dir::read(const std::string& name) const { return read_file(path_ + name); }

bool temp_dir::exists(const std::string& name) const {
  return std::filesystem::exists(path_ + name);
}

std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  // A failed open also sets the stream's fail state, so this one check covers it.
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> logged_messages(const std::string& log_file) {
  std::vector<std::string> messages;
  std::istringstream content(read_file(log_file));
  std::string line;
  while (std::getline(content, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "DD.MM.YYYY/HH:MM:SS - address - message"
    size_t first = line.find(" - ");
    // The second search starts behind the first separator, and later ones belong to the message:
    // "time - address - a - b" gives "a - b". A line with fewer than two separators is kept whole.
    size_t second = first == std::string::npos ? first : line.find(" - ", first + 3);
    messages.push_back(second == std::string::npos ? line : line.substr(second + 3));
  }
  return messages;
}

std::string see_other(const std::string& location) {
  return "Status: 303 See Other\r\nLocation: " + location + "\r\n\r\n";
}

}  // namespace amw::test

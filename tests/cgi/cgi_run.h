// cgi_run.h: runs a built program as a web server would and returns its exact output.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/cgi_environment.h"
#include "support/fixture_owner.h"

namespace amw::test {

struct cgi_result {
  std::string output;  // everything written to standard output
  std::string errors;  // standard error
  int exit_code = -1;  // -1 when the program ended by a signal
};

struct cgi_call {
  std::string program;  // name in the build's bin directory, e.g. "amw_status"
  std::string query;
  std::string remote_addr{default_remote_addr};
  // Further variables (ANSAMAT, HTTP_HOST...), as cgi_environment's variables.
  std::map<std::string, std::string> environment;
  std::string body;               // standard input (a posted form)
  std::string working_directory;  // empty: the test's own
  // Standard output is closed after this many bytes (0: at once), as by a client that goes
  // away.
  size_t close_output_after = std::string::npos;
};

cgi_result run_cgi(const cgi_call& call);

// Who owns a fixture directory when a program runs on it.
enum class fixture_ownership {
  // Run as root, the tests give the directory and all in it to the unprivileged fixture owner
  // before each program starts: a program started as root takes its directory's owner, as it
  // would the web server's user, and stops when that owner is root. As another user, as made.
  handed_over,
  // As the test made it and left it (a test of the owner itself).
  as_made,
};

// A fresh empty directory under the system's temporary directory, removed with its contents
// when the object goes away.
class temp_dir {
 public:
  explicit temp_dir(fixture_ownership ownership = fixture_ownership::handed_over);
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  // The directory's path with a trailing '/'.
  const std::string& path() const { return path_; }
  // Writes a file under the directory (creating directories on the way).
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// The whole answer of a change that sends the browser on to the location.
std::string see_other(const std::string& location);

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

// Lines joined with CR LF, each followed by CR LF.
std::string crlf_lines(const std::vector<std::string>& lines);

// The activity log's lines with their time stamp and address cut off: the messages only.
std::vector<std::string> logged_messages(const std::string& log_file);

}  // namespace amw::test

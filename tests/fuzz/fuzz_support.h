// fuzz_support.h: what the fuzz targets share: a small data directory that each input starts
// from, the CGI environment of a request, and running a program's main block in-process.
//
// A program's main block returns once its request is answered, so one process can run it
// once per input: every run makes its request context anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/cgi_environment.h"
#include "web/startup.h"

namespace amw::fuzz {

struct data_file {
  std::string name;  // relative to the data directory; a name ending in '/' is a directory
  std::string content;
};

// The data directory of this process: made on first use under the temporary directory, and
// the current directory, so that nothing a run writes lands elsewhere.
const std::string& data_dir();

// Empties the data directory and writes the files (a fresh start for one input).
void lay_out(const std::vector<data_file>& files);

// A small data set of every kind of file: ansamatweb.cfg (free access for 192.168.1.x, the
// address rules on, limited for 192.168.1.21), the rule tables, ansamat.cfg, the calls log,
// calls with and without recordings, a trashcan call, sound directories.
std::vector<data_file> sample_data_set();

// The request's environment: the query, the client's address, the data directory, and the
// headers that mark a request as cross-site (empty: unset), as the program tests give it
// (cgi_environment.h), set in this process.
struct request_environment {
  std::string query;
  std::string remote_addr{test::default_remote_addr};
  std::string sec_fetch_site;
  std::string referer;
  std::string host;
};
void set_environment(const request_environment& environment);

// The text of an input up to its first NUL (an environment value cannot hold one), and at
// most limit bytes.
std::string as_text(const uint8_t* data, size_t size, size_t limit = 4096);

// Sends standard output to /dev/null, once for the process.
void silence_output();

// silence_output, then the program's start-up and main block as one request: each run makes
// its own request context, so nothing of the previous input is left over. Returns the exit
// code.
int run_request(const char* program_name, program_block main_block);

// The lines of a text file as the system reads them, each whole however long.
std::vector<std::string> whole_lines(const std::string& path);

// Stops the fuzzer with a crash when a property does not hold.
void require(bool property, const char* what);

}  // namespace amw::fuzz

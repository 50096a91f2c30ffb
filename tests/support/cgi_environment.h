// cgi_environment.h: the CGI environment of one request, as every harness gives it to a
// program: the program tests, the reliability scripts and the benchmarks (through
// amw_request) and the fuzzers (in-process).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace amw::test {

// The client of a request unless a harness says otherwise: one the fixtures admit.
inline constexpr std::string_view default_remote_addr = "192.168.1.20";

struct cgi_environment {
  std::string query;
  std::string remote_addr{default_remote_addr};
  std::string data_dir;  // ANSAMAT: the data directory, with ansamatweb.cfg; empty: not set
  std::string method;    // empty: GET, or POST when there is a body
  std::string body;      // on standard input; sets CONTENT_LENGTH and the form media type
  // Further variables (headers such as HTTP_HOST, the web server's own, switches of the
  // harness), set after those above, so that one may replace them; the value unset_value
  // leaves one out.
  std::map<std::string, std::string> variables;
};

inline constexpr std::string_view unset_value = "<unset>";

// The program's whole environment, one "NAME=value" each, in the order of the names: the
// request's variables and a fixed PATH and TZ, so that what a program does and prints does
// not depend on the machine that runs it.
std::vector<std::string> environment_list(const cgi_environment& environment);

}  // namespace amw::test

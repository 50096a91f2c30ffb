// options.h: the command line of amw_simulate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace amw::simulate {

struct options {
  std::string dir;
  std::optional<std::uint64_t> calls;  // a large set of this many calls instead of the demo set
  std::uint64_t log_lines = 400;
  std::uint64_t seed = 1;
  int port_count = 4;
  std::optional<double> wav_seconds;  // length of every recording
  bool web_config = false;
  std::string user;
  std::string password_hash;
  std::string cgi_prefix = "/cgi-bin/";
  std::string trashcan;  // empty: DIR/trash
  std::string encoder = "lame --quiet";
  std::uint64_t add_calls = 0;
  std::uint64_t interval_ms = 1000;
  bool interval_given = false;
  std::optional<std::uint64_t> index_pause_ms;  // added indexes written in place, in two writes
  bool help = false;
  // The options given that shape a new set, so adding to an existing one can refuse them.
  std::vector<std::string> set_options;
};

// Parses argv; throws failure with a message for the user on any error.
options parse_options(int argc, char** argv);

// The text of --help.
const char* usage_text();

}  // namespace amw::simulate

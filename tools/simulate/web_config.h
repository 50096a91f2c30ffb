// web_config.h: the front end's own configuration files, set up for a sample directory.
#pragma once

#include <string>

namespace amw::simulate {

struct web_config_settings {
  std::string data_dir;      // absolute, ends with '/'
  std::string trashcan_dir;  // absolute, ends with '/'
  std::string calls_log;     // absolute file name
  std::string welcome_dir;   // absolute, ends with '/'
  std::string ringing_dir;   // absolute, ends with '/'
  std::string cgi_prefix;
  std::string user;
  std::string password_hash;
  std::string encoder;
};

// Writes data_dir/ansamatweb.cfg and data_dir/amw_limited.cfg; returns the first's path.
std::string write_web_config(const web_config_settings& settings);

}  // namespace amw::simulate

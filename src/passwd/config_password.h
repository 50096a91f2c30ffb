// config_password.h: the password line of ansamatweb.cfg, replaced in place.
#pragma once

#include <string>
#include <string_view>

namespace amw {

// Writes "amw_password=" + hash into the configuration file through the safe replacement:
// every amw_password= line gets the hash (the last one read wins, so all must agree), and
// a file without one gets it appended. Every other line, comments included, stays as it was;
// the file keeps its owner, group and mode. Throws io_error when the file cannot be read or
// replaced, std::runtime_error when it does not exist.
void store_password_hash(const std::string& config_file, std::string_view hash);

}  // namespace amw

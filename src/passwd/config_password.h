// config_password.h: the password line of ansamatweb.cfg, replaced in place.
#pragma once

#include <string>
#include <string_view>

namespace amw {

// Writes "amw_password=" + hash into the configuration file through the safe replacement,
// under the lock lock_file (kept outside the configuration's directory, which then holds
// nothing but what the administrator put there): every amw_password= line gets the hash (the
// last one read wins, so all must agree), and a file without one gets it appended. Every
// other byte stays as it was: comments, each line's ending (LF, CR LF or CR), whatever
// follows a Ctrl-Z. An appended line ends as the file's first line does (LF when that has no
// ending). The file keeps its owner, group and mode. Throws io_error when the file cannot be
// read or replaced or the lock cannot be taken, std::runtime_error when the file does not
// exist.
void store_password_hash(const std::string& config_file, std::string_view hash,
                         const std::string& lock_file);

}  // namespace amw

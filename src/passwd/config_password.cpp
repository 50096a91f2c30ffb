// config_password.cpp: ansamatweb.cfg rewritten line by line under its lock.
#include "passwd/config_password.h"

#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "common/config.h"
#include "common/file_replacement.h"
#include "common/text.h"
#include "platform/io_error.h"

namespace amw {

namespace {

// As the configuration loader reads them: a line beginning with '#' or a space is a comment.
bool is_password_line(std::string_view line) { return line.starts_with(password_key); }

// The new file carries a hash: it gets the group that lets the web server read it, as the
// file it replaces had, before a byte of it is written.
void keep_owner(const std::string& target, line_writer& output) {
  struct stat previous;
  if (::stat(target.c_str(), &previous) != 0) throw_io_error("stat", target);
  if (::fchown(output.descriptor(), previous.st_uid, previous.st_gid) != 0)
    throw_io_error("chown", output.name());
  // Setting the owner may have cleared set-id bits; the mode is the replaced file's again.
  if (::fchmod(output.descriptor(), previous.st_mode & 07777) != 0)
    throw_io_error("chmod", output.name());
}

}  // namespace

void store_password_hash(const std::string& config_file, std::string_view hash) {
  struct stat existing;
  if (::stat(config_file.c_str(), &existing) != 0)
    throw std::runtime_error(config_file + ": no such configuration file");
  file_replacement config(config_file, config_file + ".new");
  line_reader current(config.target());
  if (!current.is_open()) throw_io_error("open", config.target());
  line_writer& output = config.writer();
  keep_owner(config.target(), output);
  std::string new_line = std::string(password_key) + std::string(hash);
  bool written = false;
  std::string line;
  while (current.next_whole_line(line)) {
    bool replace = is_password_line(line);
    output.whole_line(replace ? new_line : line);
    written = written || replace;
  }
  if (!written) output.whole_line(new_line);
  // Without an old file to keep a commit is never false: its failures throw.
  static_cast<void>(config.commit());
}

}  // namespace amw

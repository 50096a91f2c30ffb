// config_password.cpp: ansamatweb.cfg rewritten line by line under its lock.
#include "passwd/config_password.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "config/web_config.h"
#include "platform/io_error.h"
#include "platform/safe_open.h"
#include "store/file_replacement.h"
#include "text/text.h"

namespace amw {

namespace {

// As the configuration loader reads them: a line beginning with '#' or a space is a comment.
bool is_password_line(std::string_view line) { return line.starts_with(password_key); }

// The whole file: a configuration is a few kilobytes.
std::string read_all(const std::string& file) {
  unique_fd descriptor = open_regular_file(file, O_RDONLY);
  if (!descriptor) throw_io_error("open", file);
  std::string content;
  char block[16 * 1024];
  for (;;) {
    ssize_t count = read_some(descriptor.get(), block, sizeof block);
    if (count < 0) throw_io_error("read", file);
    if (count == 0) return content;
    content.append(block, static_cast<size_t>(count));
  }
}

// One line of the file and the bytes that end it: CR LF, CR, LF, or none at the end.
struct text_line {
  std::string_view text;
  std::string_view end;
};

text_line next_line(std::string_view& rest) {
  size_t stop = rest.find_first_of("\r\n");
  if (stop == std::string_view::npos) {
    text_line last{rest, {}};
    rest = {};
    return last;
  }
  size_t end_length = rest.compare(stop, 2, "\r\n") == 0 ? 2 : 1;
  text_line line{rest.substr(0, stop), rest.substr(stop, end_length)};
  rest.remove_prefix(stop + end_length);
  return line;
}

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

void store_password_hash(const std::string& config_file, std::string_view hash,
                         const std::string& lock_file) {
  struct stat existing;
  if (::stat(config_file.c_str(), &existing) != 0)
    throw std::runtime_error(config_file + ": no such configuration file");
  file_replacement config(config_file, config_file + ".new", std::nullopt, lock_file);
  std::string content = read_all(config.target());
  // The loader stops at a Ctrl-Z: the lines are those before it, the rest is kept as it is.
  std::string_view whole(content);
  size_t mark = whole.find(end_of_file_mark);
  std::string_view rest = whole.substr(0, mark), after_mark;
  if (mark != std::string_view::npos) after_mark = whole.substr(mark);

  line_writer& output = config.writer();
  keep_owner(config.target(), output);
  // An empty piece (a last line without an ending, no Ctrl-Z) may have no bytes behind it.
  auto put = [&output](std::string_view bytes) {
    if (!bytes.empty()) output.raw(bytes);
  };
  std::string new_line = std::string(password_key) + std::string(hash);
  std::string_view first_end;
  bool written = false, first = true;
  std::string_view last_end = "\n";
  while (!rest.empty()) {
    text_line line = next_line(rest);
    if (first) first_end = line.end;
    first = false;
    bool replace = is_password_line(line.text);
    put(replace ? std::string_view(new_line) : line.text);
    put(line.end);
    last_end = line.end;
    written = written || replace;
  }
  if (!written) {
    // A new line ends as the file's first line does; a file of one unended line (or none)
    // gets the LF of the package's template.
    std::string_view end = first_end.empty() ? std::string_view("\n") : first_end;
    if (last_end.empty()) put(end);
    put(new_line);
    put(end);
  }
  put(after_mark);
  // Without an old file to keep a commit is never false: its failures throw.
  static_cast<void>(config.commit());
}

}  // namespace amw

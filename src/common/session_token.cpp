// session_token.cpp: writing, checking and renewing a session token.
#include "common/session_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/digest.h"
#include "common/session_cookie.h"
#include "common/text.h"
#include "platform/paths.h"
#include "platform/safe_open.h"
#include "platform/unique_fd.h"

namespace amw {

namespace {

std::string token_content(std::string_view secret) { return sha256_hex(secret).append(line_end); }

// At most this much of a token is read: enough to tell a longer file from ours.
constexpr size_t token_read_limit = 128;

std::string read_token(const std::string& token) {
  // Never through a link; a FIFO in the token's place cannot hold the request.
  unique_fd descriptor = open_regular_file(token, O_RDONLY | O_NOFOLLOW);
  if (!descriptor) return {};
  std::string content(token_read_limit, '\0');
  size_t have = 0;
  while (have < content.size()) {
    ssize_t count = ::read(descriptor.get(), content.data() + have, content.size() - have);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    have += static_cast<size_t>(count);
  }
  content.resize(have);
  return content;
}

bool disk_full(int error_number) { return error_number == ENOSPC || error_number == EDQUOT; }

// On a full disk a new token has no block to go to. A token of our own that is already there
// has one: its content is written over in place (a token is as long as every other), so the
// owner can still log in to delete calls and free space. A reader may meet a mix of the two
// secrets for a moment, which admits nobody.
bool overwrite_session_token(const std::string& token, const std::string& content) {
  unique_fd descriptor = open_file(token, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  struct stat info;
  if (!descriptor || ::fstat(descriptor.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<size_t>(info.st_size) != content.size())
    return false;
  for (size_t done = 0; done < content.size();) {
    ssize_t count = ::pwrite(descriptor.get(), content.data() + done, content.size() - done,
                             static_cast<off_t>(done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += static_cast<size_t>(count);
  }
  return ::fsync(descriptor.get()) == 0 && descriptor.close();
}

}  // namespace

bool write_session_token(const std::string& token, std::string_view secret) {
  const std::string content = token_content(secret);
  // mkostemp creates the file itself (O_EXCL): never a file a link points to.
  std::string new_file =
      std::string(directory_part(token)) + "." + std::string(name_part(token)) + ".XXXXXX";
  unique_fd descriptor(::mkostemp(new_file.data(), O_CLOEXEC));
  if (!descriptor) return disk_full(errno) && overwrite_session_token(token, content);
  bool written =
      ::fchmod(descriptor.get(), created_file_mode) == 0 && write_all(descriptor.get(), content);
  written = descriptor.close() && written;
  // rename replaces a link at the token's name; it does not write through it.
  if (written && ::rename(new_file.c_str(), token.c_str()) == 0) return true;
  const int error = errno;
  ::unlink(new_file.c_str());
  if (disk_full(error) && overwrite_session_token(token, content)) return true;
  errno = error;
  return false;
}

bool session_token_admits(const std::string& token, std::string_view secret) {
  if (!is_session_secret(secret)) return false;
  return equal_in_constant_time(read_token(token), token_content(secret));
}

bool renew_session_token(const std::string& token) {
  return ::utimensat(AT_FDCWD, token.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace amw

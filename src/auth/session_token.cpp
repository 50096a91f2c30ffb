// session_token.cpp: writing, checking and renewing a session token.
#include "auth/session_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "auth/digest.h"
#include "auth/session_cookie.h"
#include "platform/paths.h"
#include "platform/retry.h"
#include "platform/safe_open.h"
#include "platform/unique_fd.h"
#include "store/temporary_file.h"
#include "text/text.h"

namespace amw {

namespace {

std::string token_content(std::string_view secret) { return sha256_hex(secret).append(line_end); }

// A token written this far in the future was not written by us: the clock or the file lies.
constexpr long future_tolerance_seconds = 2;

// At most this much of a token is read: enough to tell a longer file from ours.
constexpr size_t token_read_limit = 128;

// Never through a link; a FIFO in the token's place cannot hold the request.
std::string read_token(const std::string& token) {
  return read_own_file_start(token, token_read_limit);
}

// The digits of the secret's hash that name its token: enough that two browsers of one
// address never share a name by chance.
constexpr size_t token_name_digits = 16;

}  // namespace

std::string token_address_name(std::string_view address) {
  std::string name(address);
  for (char& c : name)
    if (c == '.' || c == '/') c = '_';
  return name;
}

std::string session_token_name(const std::string& data_dir, std::string_view address_name,
                               std::string_view secret) {
  std::string name = data_dir;
  name.append(address_name).append(".");
  return name.append(sha256_hex(secret), 0, token_name_digits).append(".sem");
}

// A reader may meet a mix of the two secrets for a moment, which admits nobody; the rename
// then gives the token the name of its new secret.
bool overwrite_session_token(const std::string& old_token, const std::string& new_token,
                             std::string_view secret) {
  const std::string content = token_content(secret);
  unique_fd descriptor = open_file(old_token, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  struct stat info;
  if (!descriptor) return false;
  if (::fstat(descriptor.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<size_t>(info.st_size) != content.size()) {
    errno = EINVAL;
    return false;
  }
  for (size_t done = 0; done < content.size();) {
    ssize_t count = retry_interrupted([&] {
      return ::pwrite(descriptor.get(), content.data() + done, content.size() - done,
                      static_cast<off_t>(done));
    });
    if (count <= 0) return false;
    done += static_cast<size_t>(count);
  }
  if (::fsync(descriptor.get()) != 0 || !descriptor.close()) return false;
  return ::rename(old_token.c_str(), new_token.c_str()) == 0;
}

bool write_session_token(const std::string& token, std::string_view secret) {
  const std::string content = token_content(secret);
  // mkostemp creates the file itself (O_EXCL): never a file a link points to.
  std::string new_file =
      std::string(directory_part(token)) + "." + std::string(name_part(token)) + ".XXXXXX";
  unique_fd descriptor(::mkostemp(new_file.data(), O_CLOEXEC));
  if (!descriptor) return false;
  temporary_file made(new_file);
  made.adopt();
  bool written =
      ::fchmod(descriptor.get(), created_file_mode) == 0 && write_all(descriptor.get(), content);
  written = descriptor.close() && written;
  // rename replaces a link at the token's name; it does not write through it.
  return written && made.rename_to(token);
}

bool session_token_admits(const std::string& token, std::string_view secret) {
  if (!is_session_secret(secret)) return false;
  return equal_in_constant_time(read_token(token), token_content(secret));
}

bool file_older_than(const std::string& name, long seconds, std::time_t now) {
  struct stat info;
  if (::stat(name_on_disk(name).c_str(), &info) != 0) return true;
  // The age counts from the full last-write time, dates included: a token from an earlier
  // day is old whatever its time of day.
  long age = static_cast<long>(now - info.st_mtime);
  if (age < -future_tolerance_seconds) return true;
  return age > seconds;
}

bool renew_session_token(const std::string& token) {
  return ::utimensat(AT_FDCWD, token.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace amw

// session_tokens.cpp: listing, sweeping and bounding the tokens of the data directory.
#include "auth/session_tokens.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <vector>

#include "auth/session_token.h"
#include "platform/directory.h"
#include "store/file_helpers.h"

namespace amw {

namespace {

struct token_file {
  std::string name;  // in the data directory
  timespec last_use;
};

// Least recently used first, by the nanoseconds of the last write (logins of one second are
// told apart), tokens of the same time by name.
bool used_before(const token_file& a, const token_file& b) {
  return std::tie(a.last_use.tv_sec, a.last_use.tv_nsec, a.name) <
         std::tie(b.last_use.tv_sec, b.last_use.tv_nsec, b.name);
}

constexpr std::string_view token_suffix = ".sem";
constexpr size_t token_digits = 16;

// The address name of a token name "<address name>.<16 lower-case hex>.sem"; empty for any
// other name (trashcan.sem, a sort rules file, an old one-per-address token).
std::string_view address_of_token(std::string_view name) {
  if (!name.ends_with(token_suffix)) return {};
  name.remove_suffix(token_suffix.size());
  if (name.size() < token_digits + 2 || name[name.size() - token_digits - 1] != '.') return {};
  std::string_view digits = name.substr(name.size() - token_digits);
  if (digits.find_first_not_of("0123456789abcdef") != std::string_view::npos) return {};
  return name.substr(0, name.size() - token_digits - 1);
}

bool disk_full(int error_number) { return error_number == ENOSPC || error_number == EDQUOT; }

// Removes the expired tokens (the address's all, other addresses' up to the limit) and the
// address's old one-per-address token; returns the address's fresh tokens, least recently
// used first.
std::vector<token_file> swept_own_tokens(const std::string& data_dir, std::string_view own_address,
                                         long timeout, std::time_t now) {
  std::vector<token_file> own;
  size_t foreign_swept = 0;
  for (std::string_view entry : search_directory(data_dir + "*.sem", entry_kind::any_entry)) {
    std::string_view address = address_of_token(entry);
    if (address.empty()) continue;
    std::string name = data_dir + std::string(entry);
    bool expired = file_older_than(name, timeout, now);
    if (address != own_address) {
      if (expired && foreign_swept < max_foreign_tokens_swept && erase_file(name)) ++foreign_swept;
      continue;
    }
    struct stat info;
    // An expired token that cannot be removed admits nobody all the same.
    if (expired)
      static_cast<void>(erase_file(name));
    else if (::lstat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      own.push_back({std::move(name), info.st_mtim});
  }
  static_cast<void>(erase_file(data_dir + std::string(own_address) + std::string(token_suffix)));
  std::sort(own.begin(), own.end(), used_before);
  return own;
}

}  // namespace

bool add_session_token(const std::string& data_dir, std::string_view address_name,
                       std::string_view secret, long timeout_seconds, std::time_t now) {
  std::vector<token_file> own = swept_own_tokens(data_dir, address_name, timeout_seconds, now);
  // The least recently used go, to leave room for this login's token.
  while (own.size() >= max_tokens_per_address) {
    static_cast<void>(erase_file(own.front().name));
    own.erase(own.begin());
  }
  const std::string token = session_token_name(data_dir, address_name, secret);
  if (write_session_token(token, secret)) return true;
  const int error = errno;
  if (disk_full(error) && !own.empty() && overwrite_session_token(own.front().name, token, secret))
    return true;
  errno = error;
  return false;
}

}  // namespace amw

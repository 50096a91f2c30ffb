// fixture_owner.cpp: fixture directories given to "nobody" when the harness runs as root.
#include "support/fixture_owner.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace amw::test {

// Looks up the account nobody once per process and gives it a fixture tree. hand_over changes
// owners only when unprivileged_owner returns an account, which needs effective user 0.
std::optional<fixture_owner> unprivileged_owner() {
  static const std::optional<fixture_owner> owner = []() -> std::optional<fixture_owner> {
    if (::geteuid() != 0) return std::nullopt;
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) throw std::runtime_error("run as root, the tests need the user nobody");
    return fixture_owner{nobody->pw_uid, nobody->pw_gid};
  }();
  return owner;
}

void hand_over(const std::string& directory) {
  std::optional<fixture_owner> owner = unprivileged_owner();
  if (!owner) return;
  auto give = [&owner](const std::filesystem::path& entry) {
    struct stat info;
    if (::lstat(entry.c_str(), &info) == 0 &&
        (info.st_uid != owner->user || info.st_gid != owner->group))
      static_cast<void>(::lchown(entry.c_str(), owner->user, owner->group));
  };
  // The walk below lists only what the directory holds, so the directory itself is given first.
  give(directory);
  // With an error code, a directory that cannot be opened gives an empty walk instead of an
  // exception.
  std::error_code ignored;
  for (auto& entry : std::filesystem::recursive_directory_iterator(directory, ignored))
    give(entry.path());
}

}  // namespace amw::test

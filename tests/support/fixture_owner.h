// fixture_owner.h: the owner the harnesses give their fixture directories when run as root.
//
// A program started as root takes the user and group of its state directory and stops when
// that is root. Run as root (as in CI), the harnesses therefore give the data directories they
// make to the account "nobody" before a program runs on them, as an administrator gives them
// to the web server's user; run as another user they leave them as made.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace amw::test {

struct fixture_owner {
  uid_t user;
  gid_t group;
};

// "nobody" when this process runs as root; nothing otherwise.
std::optional<fixture_owner> unprivileged_owner();

// Run as root: the directory and everything in it belong to the fixture owner (links are
// given over themselves, never what they point to; what cannot be given stays). Otherwise
// nothing.
void hand_over(const std::string& directory);

}  // namespace amw::test

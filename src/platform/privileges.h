// privileges.h: a program started as root gives root up before it touches a file.
//
// The web server's user writes the front end's files (tokens, locks, logins and counts, the
// device key, the activity log, amw_notify's state). A program run by hand as root would make
// them root's, and the web server would be locked out of them for good. So a program whose
// effective user is root takes the user and group that own its state directory, with that
// user's supplementary groups, in real, effective and saved ids alike, so that nothing can
// take root back. Nothing is ever chowned: a directory that root owns stops the program.
#pragma once

#include <cerrno>
#include <optional>
#include <string>

namespace amw {

// What sysexits.h calls EX_NOPERM: the program was started with rights it must not use.
inline constexpr int exit_no_permission = 77;

// A file refused for lack of rights: trying again changes nothing until someone mends them.
[[nodiscard]] inline bool lacks_rights(int error_number) {
  return error_number == EACCES || error_number == EPERM;
}

// For a program not started as root: nothing to do, nothing returned. For one started as
// root: runs as the owner of directory from now on and returns nothing, or stays as it is
// and returns the line that says why it must stop (the directory belongs to root, or a step
// of the switch failed), naming the directory and how to run command instead.
[[nodiscard]] std::optional<std::string> leave_root_for_owner_of(const std::string& directory,
                                                                 const std::string& command);

}  // namespace amw

// privileges.cpp: the switch from root to the owner of a directory, checked and for good.
#include "platform/privileges.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace amw {

namespace {

// The fields of a line of /etc/passwd or /etc/group, separated by ':'.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    size_t colon = line.find(':', start);
    fields.push_back(line.substr(start, colon - start));
    if (colon == std::string_view::npos) return fields;
    start = colon + 1;
  }
}

// Calls take for each line of the file, without its line end; false when it cannot be read.
template <typename each_line>
bool for_each_line(const char* file, each_line take) {
  std::FILE* stream = std::fopen(file, "re");
  if (stream == nullptr) return false;
  char* buffer = nullptr;
  size_t room = 0;
  for (ssize_t length; (length = ::getline(&buffer, &room, stream)) >= 0;) {
    std::string_view line(buffer, static_cast<size_t>(length));
    if (line.ends_with('\n')) line.remove_suffix(1);
    take(line);
  }
  std::free(buffer);
  std::fclose(stream);
  return true;
}

bool is_number(std::string_view text, unsigned long expected) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos &&
         std::strtoul(std::string(text).c_str(), nullptr, 10) == expected;
}

// The user's name in the account files; empty when it has none there. A static program has
// no name service switch: the files are what the web server's user is found in.
std::string user_name(uid_t user) {
  std::string name;
  for_each_line("/etc/passwd", [&](std::string_view line) {
    std::vector<std::string_view> fields = fields_of(line);
    if (name.empty() && fields.size() > 2 && is_number(fields[2], user)) name = fields[0];
  });
  return name;
}

// The group, and every group of /etc/group that names the user as a member: what
// initgroups(3) gives from the account files.
std::vector<gid_t> groups_of(const std::string& name, gid_t group) {
  std::vector<gid_t> groups{group};
  if (name.empty()) return groups;
  for_each_line("/etc/group", [&](std::string_view line) {
    std::vector<std::string_view> fields = fields_of(line);
    if (fields.size() < 4 || fields[2].empty()) return;
    for (std::string_view members = fields[3]; !members.empty();) {
      size_t comma = members.find(',');
      if (members.substr(0, comma) == name) {
        gid_t member_of =
            static_cast<gid_t>(std::strtoul(std::string(fields[2]).c_str(), nullptr, 10));
        if (member_of != group) groups.push_back(member_of);
        break;
      }
      members = comma == std::string_view::npos ? std::string_view() : members.substr(comma + 1);
    }
  });
  return groups;
}

std::string advice(const std::string& command) {
  return ": run it as the web server's user: runuser -u www-data -- " + command;
}

std::string failed_step(const char* step, const std::string& directory, int error_number,
                        const std::string& command) {
  return std::string("cannot ") + step + " for " + directory + ": " + std::strerror(error_number) +
         advice(command);
}

// Every id, real, effective and saved, is the one asked for, and root cannot be taken back.
bool switched_for_good(uid_t user, gid_t group) {
  uid_t real_user, effective_user, saved_user;
  gid_t real_group, effective_group, saved_group;
  if (::getresuid(&real_user, &effective_user, &saved_user) != 0 ||
      ::getresgid(&real_group, &effective_group, &saved_group) != 0)
    return false;
  if (real_user != user || effective_user != user || saved_user != user) return false;
  if (real_group != group || effective_group != group || saved_group != group) return false;
  return ::setuid(0) != 0;
}

}  // namespace

std::optional<std::string> leave_root_for_owner_of(const std::string& directory,
                                                   const std::string& command) {
  if (::geteuid() != 0) return std::nullopt;
  struct stat owner;
  if (::stat(directory.c_str(), &owner) != 0)
    return failed_step("find the owner", directory, errno, command);
  if (owner.st_uid == 0) return directory + " belongs to root" + advice(command);
  // The groups first: once the user is not root, it may change them no more.
  std::vector<gid_t> groups = groups_of(user_name(owner.st_uid), owner.st_gid);
  if (::setgroups(groups.size(), groups.data()) != 0)
    return failed_step("set the groups", directory, errno, command);
  if (::setresgid(owner.st_gid, owner.st_gid, owner.st_gid) != 0)
    return failed_step("take the group", directory, errno, command);
  if (::setresuid(owner.st_uid, owner.st_uid, owner.st_uid) != 0)
    return failed_step("take the user", directory, errno, command);
  if (!switched_for_good(owner.st_uid, owner.st_gid))
    return failed_step("give root up", directory, EPERM, command);
  return std::nullopt;
}

}  // namespace amw

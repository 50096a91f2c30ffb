// notify_state_file.cpp: the "failing" line of amw_notify's state file, written and read.
#include "machine/notify_state_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <charconv>
#include <cstdio>

#include "platform/directory.h"
#include "platform/local_time.h"
#include "platform/unique_fd.h"
#include "text/text.h"

namespace amw {

// Turns a hand-over failure into the state file's "failing" line and back, and answers from that
// file whether mailing is in trouble. Reading checks the header line, then hands the next line to
// the same parser whose format failing_line writes, so the two must change together. A second
// check ignores the content and compares the file's modification time with those of the index
// files, which shows a state that is no longer being written. The last function words a failure
// for display; nothing is kept between calls.
std::string failing_line(const handover_failure& failure) {
  std::string line(notify_failing_key);
  line.append(std::to_string(static_cast<long long>(failure.since))).push_back(' ');
  append_printable(line, failure.reason);
  return line;
}

// "failing 1798189440 sendmail exited 75" gives since 1798189440 and the reason "sendmail exited
// 75"; a number too large for long long gives nothing.
std::optional<handover_failure> parse_failing_line(std::string_view line) {
  if (!line.starts_with(notify_failing_key)) return std::nullopt;
  line.remove_prefix(notify_failing_key.size());
  long long since = 0;
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), since);
  // The end test must come before *end is read: in "failing 12" the digits reach the end of the
  // view. An empty reason after the space is accepted.
  if (error != std::errc() || end == line.data() + line.size() || *end != ' ') return std::nullopt;
  return handover_failure{static_cast<std::time_t>(since), std::string(end + 1, line.end())};
}

std::optional<handover_failure> read_handover_failure(const std::string& data_directory) {
  std::string path = data_directory;
  line_reader file = exact_name_reader(path.append(notify_state_name));
  std::string line;
  if (!file.is_open() || !file.next_line(line) ||
      (line != notify_state_header && line != notify_state_header_before_identities))
    return std::nullopt;
  if (!file.next_whole_line(line)) return std::nullopt;
  return parse_failing_line(line);
}

bool notify_state_unkept(const std::string& data_directory, std::time_t now) {
  constexpr std::time_t settled_after = 2;
  constexpr std::time_t most_behind = 10 * 60;
  std::string path = data_directory;
  path.append(notify_state_name);
  struct stat state;
  // A missing file is no trouble, but any other lstat error counts as a state that cannot be kept.
  if (::lstat(path.c_str(), &state) != 0) return errno != ENOENT;
  if (!S_ISREG(state.st_mode) || !open_file(path, O_RDONLY | O_NOFOLLOW)) return true;
  // The directory is put before names as it stands, so an empty one means the working directory,
  // which has to be opened as ".".
  unique_fd directory =
      open_file(data_directory.empty() ? "." : data_directory, O_RDONLY | O_DIRECTORY);
  if (!directory) return false;
  for (std::string_view name :
       search_directory(data_directory + "*.idx", entry_kind::ordinary_files)) {
    struct stat index;
    // An index file that disappears between the listing and this look is skipped.
    if (::fstatat(directory.get(), std::string(name).c_str(), &index, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    // With now 10000 and the state written at 9000, an index file of 9700 is 700 s ahead and
    // reports trouble; one of 9600 is exactly 600 s ahead and does not, and one of 9999 has not
    // settled.
    if (index.st_mtime <= now - settled_after && index.st_mtime - state.st_mtime > most_behind)
      return true;
  }
  return false;
}

// The day is compared in local time, so a failure begun at 23:50 is shown with its date twenty
// minutes later.
std::string handover_failure_notice(const handover_failure& failure, std::time_t now) {
  local_time since = to_local_time(failure.since);
  local_time today = to_local_time(now);
  char moment[32];
  if (since.year == today.year && since.month == today.month && since.day == today.day)
    std::snprintf(moment, sizeof moment, "%02d:%02d", since.hour, since.minute);
  else
    std::snprintf(moment, sizeof moment, "%02d.%02d.%04d %02d:%02d", since.day, since.month,
                  since.year, since.hour, since.minute);
  std::string notice = "New-message mail failing since ";
  notice.append(moment).append(": ").append(failure.reason);
  return notice;
}

}  // namespace amw

// new_calls.cpp: the scan of the data directory's index files, and when an index is settled.
#include "notify/new_calls.h"

#include <fcntl.h>

#include <algorithm>
#include <charconv>

namespace amw {

namespace {

// Succeeds only when all the characters asked for are used up: "07" gives 7, while "7." stops at
// the point and fails. The value may already be overwritten when the result is false.
[[nodiscard]] bool number_at(std::string_view text, size_t at, size_t length, int& value) {
  if (at + length > text.size()) return false;
  auto [end, error] = std::from_chars(text.data() + at, text.data() + at + length, value);
  return error == std::errc() && end == text.data() + at + length;
}

}  // namespace

std::optional<std::time_t> call_moment(std::string_view date, std::string_view time) {
  std::tm moment{};
  if (date.size() != 10 || date[2] != '.' || date[5] != '.') return std::nullopt;
  // In "24.12.2026" the day starts at 0, the month at 3 and the year at 6. The length test above
  // has to come first, as it makes the fixed positions readable.
  if (!number_at(date, 0, 2, moment.tm_mday) || !number_at(date, 3, 2, moment.tm_mon) ||
      !number_at(date, 6, 4, moment.tm_year))
    return std::nullopt;
  if ((time.size() != 5 && time.size() != 8) || time[2] != ':') return std::nullopt;
  if (!number_at(time, 0, 2, moment.tm_hour) || !number_at(time, 3, 2, moment.tm_min))
    return std::nullopt;
  if (time.size() == 8 && (time[5] != ':' || !number_at(time, 6, 2, moment.tm_sec)))
    return std::nullopt;
  // A std::tm counts months from 0 and years from 1900: 24.12.2026 becomes month 11 and year 126.
  moment.tm_mon -= 1;
  moment.tm_year -= 1900;
  // With -1, mktime finds out itself whether summer time held on that day; a fixed 0 would put
  // summer calls an hour off.
  moment.tm_isdst = -1;
  std::time_t result = std::mktime(&moment);
  if (result == -1) return std::nullopt;
  return result;
}

bool may_cache(const index_signature& signature) {
  std::timespec wall{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  // Whole seconds are compared, and strictly: a file written in second 100 may be cached from
  // second 103 on.
  return wall.tv_sec - signature.seconds > settling_time.count();
}

bool index_watch::file_signature::operator==(const file_signature& other) const {
  return inode == other.inode && size == other.size && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec;
}

// The name is appended as it is, so the directory has to be empty or end with a slash. A symbolic
// link is described itself and not followed, as in the scan.
std::optional<index_watch::file_signature> index_watch::signature_of(
    const std::string& name) const {
  struct stat info;
  if (::lstat((directory_ + name).c_str(), &info) != 0) return std::nullopt;
  return file_signature{info.st_ino, info.st_size, info.st_mtim};
}

// Keeps the signature of this moment, not just the name: if the file is written again, the
// comparison in settled fails and the ordinary waiting applies.
void index_watch::mark_final(const std::string& name) {
  if (std::optional<file_signature> signature = signature_of(name)) final_[name] = *signature;
}

// Whole, and unchanged since it was closed, or for the settling time by our watch or its own
// modification time.
bool index_watch::settled(const std::string& name, steady_time now) {
  std::optional<file_signature> signature = signature_of(name);
  if (!signature) return false;
  if (auto final = final_.find(name); final != final_.end() && final->second == *signature)
    return true;
  std::timespec wall{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  // The nanosecond part may be negative and the sum is still right: 10.1 s less 8.9 s is 2 s minus
  // 0.8 s, so 1.2 s.
  const std::chrono::nanoseconds age =
      std::chrono::seconds(wall.tv_sec - signature->modified.tv_sec) +
      std::chrono::nanoseconds(wall.tv_nsec - signature->modified.tv_nsec);
  if (age >= settling_time) return true;
  // Reached by young files and by those whose modification time lies in the future, which have a
  // negative age. For these the steady clock counts from the first scan that saw them, whatever
  // the wall clock says.
  auto [entry, added] = unsettled_.try_emplace(name, unsettled_file{*signature, now});
  // Any change of the signature starts the wait anew.
  if (!added && !(entry->second.signature == *signature)) entry->second = {*signature, now};
  steady_time due = entry->second.seen_since + settling_time;
  if (now >= due) return true;
  // The earliest moment wins, so that the next check comes when the first waiting file is ready.
  if (!next_settling_ || due < *next_settling_) next_settling_ = due;
  return false;
}

struct index_watch::scan_pass {
  explicit scan_pass(const std::string& directory)
      : reader(directory),
        listed_directory(open_file(directory.empty() ? "." : directory, O_RDONLY | O_DIRECTORY)) {}
  call_record_reader reader;
  unique_fd listed_directory;
  const steady_time now = std::chrono::steady_clock::now();
  call_record record;
  std::string identity;  // each call's formed into the room of the last one
  std::string name;
  std::map<std::string, unsettled_file> still_unsettled;
  std::vector<new_call> found;
};

std::vector<new_call> index_watch::scan(notify_state& state, std::vector<std::uint64_t>& present) {
  present.clear();
  // One index a cached file, and some new ones: grown by doubling, it touched three times the
  // pages it ends in.
  present.reserve(state.files.size() + 64);
  next_settling_.reset();
  scan_pass pass(directory_);
  // The cache is updated in place: a check with nothing new keeps every entry as it is.
  state.files.begin_check();
  for (std::string_view listed : scan_call_index(directory_)) look_at(listed, pass, state, present);
  // Some are gone (a young file that is not cached yet counts as gone too, and saves once).
  if (state.files.end_check() != 0) state.files_changed = true;
  // Only files still waiting are watched on: a deleted index leaves nothing behind.
  unsettled_ = std::move(pass.still_unsettled);
  std::erase_if(final_, [this](const auto& entry) { return !signature_of(entry.first); });
  for (const new_call& call : pass.found) final_.erase(call.index_name);
  return std::move(pass.found);
}

void index_watch::look_at(std::string_view listed, scan_pass& pass, notify_state& state,
                          std::vector<std::uint64_t>& present) {
  index_file_cache& files = state.files;
  const std::string& name = pass.name.assign(listed);
  struct stat info;
  if (!pass.listed_directory ||
      ::fstatat(pass.listed_directory.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return;  // gone since the listing
  known_file file{{info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec}, 0};
  // The call of an entry is known: an index is cached only once its call is marked, and a
  // call is forgotten only once its index is gone, so no hash of the state's is made for it.
  if (const known_file* cached = files.find(name); cached && cached->signature == file.signature) {
    present.push_back(cached->identity_hash);
    files.keep_found();
    return;
  }
  if (!pass.reader.read(listed, pass.record)) return;  // gone since the listing
  form_call_identity(pass.record, listed, recording_size(directory_, pass.record), pass.identity);
  file.identity_hash = identity_hash(pass.identity);
  present.push_back(file.identity_hash);
  if (state.knows_hash(file.identity_hash)) {
    if (may_cache(file.signature)) {
      files.insert_or_assign(name, file);
      state.files_changed = true;
    }
    return;
  }
  if (!pass.record.all_lines) return;
  bool ready = settled(name, pass.now);
  if (auto waiting = unsettled_.find(name); waiting != unsettled_.end() && !ready)
    pass.still_unsettled.insert(*waiting);
  if (ready) pass.found.push_back({name, pass.record, pass.identity, file});
}

}  // namespace amw

// state_upgrade.cpp: the older identities of a state file replaced by the calls' own.
#include "notify/state_upgrade.h"

#include <sys/stat.h>

#include <unordered_map>
#include <unordered_set>

#include "machine/call_identity.h"

namespace amw {

std::string older_call_identity(const call_record& record) {
  // The separator and the order of the fields must stay as they are: the result is compared whole
  // with the keys in the state.
  std::string identity = record.call_number;
  for (const std::string* line : {&record.call_date, &record.call_time, &record.caller})
    identity.append(1, '\x1f').append(*line);
  return identity;
}

size_t take_older_identities(notify_state& state, const std::string& directory) {
  std::unordered_map<std::string, call_mark> marked;
  for (const known_call& call : state.calls()) marked.emplace(call.identity, call.mark);
  // Results are gathered aside and the state is left alone during the scan, so a second call with
  // the same older identity still finds the mark.
  std::vector<known_call> taken;
  std::unordered_map<std::string, mail_attempt> attempts;
  std::unordered_set<std::string> replaced;
  call_record_reader reader(directory);
  call_record record;
  for (std::string_view name : scan_call_index(directory)) {
    if (!reader.read(name, record)) continue;
    const std::string older = older_call_identity(record);
    auto mark = marked.find(older);
    auto attempt = state.attempts.find(older);
    if (mark == marked.end() && attempt == state.attempts.end()) continue;  // a new call
    std::string identity = call_identity(record, name, recording_size(directory, record));
    replaced.insert(older);
    // Only an attempt was found: it is copied to the new identity. For a marked call just the mark
    // is carried over, and an attempt under its older identity is erased below.
    if (mark == marked.end()) {
      attempts.insert_or_assign(std::move(identity), attempt->second);
      continue;
    }
    struct stat info;
    const std::string path = directory + std::string(name);
    // A file gone since it was read gets time 0.
    const std::int64_t file_time = ::lstat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
    taken.push_back({std::move(identity), mark->second, file_time});
  }
  // Older entries go first; erasing after the additions would also remove a new identity equal to
  // a replaced one.
  state.forget_if([&](const marked_call& call) { return replaced.contains(state.identity(call)); });
  std::erase_if(state.attempts, [&](const auto& entry) { return replaced.contains(entry.first); });
  for (const known_call& call : taken) state.mark(call.identity, call.mark, call.file_time);
  // merge leaves an attempt the state already has under the new identity as it is.
  state.attempts.merge(attempts);
  // Two calls sharing one older mark count as two; calls with only an attempt are not counted.
  return taken.size();
}

}  // namespace amw

// notify_state.cpp: the state file's lines, escaped so that any caller text fits on one.
#include "machine/notify_state.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "machine/call_identity.h"
#include "platform/file_lock.h"
#include "platform/io_error.h"
#include "platform/unique_fd.h"
#include "store/file_helpers.h"
#include "store/file_replacement.h"
#include "store/line_escape.h"
#include "text/plain_numbers.h"
#include "text/text.h"

namespace amw {

namespace {

std::string path_in(const std::string& directory, std::string_view name) {
  std::string path = directory;
  path.append(name);
  return path;
}

constexpr std::string_view call_key = "call ";
constexpr std::string_view file_key = "file ";
constexpr std::string_view end_key = "end ";
constexpr std::string_view try_key = "try ";
constexpr std::string_view accepted_key = "accepted ";
constexpr std::string_view rate_key = "rate ";
constexpr std::string_view command_key = "command ";

constexpr std::pair<call_mark, std::string_view> mark_names[] = {
    {call_mark::seen, "seen "}, {call_mark::sent, "sent "}, {call_mark::unsent, "unsent "}};

std::string_view mark_name(call_mark mark) {
  for (const auto& [known, name] : mark_names)
    if (known == mark) return name;
  return "seen ";
}

// A number at at followed by a space, read as from_chars reads it, and at moved past the space.
// A field of plain digits too few to overflow is read by plain_decimal or plain_hex: a state
// file has some 60,000 of them, and from_chars cost more than the rest of their lines; any
// other goes to from_chars.
template <int base, typename Number>
[[nodiscard]] bool number_field(const char*& at, const char* end, Number& value) {
  static_assert(base == 10 || base == 16);
  const char* from = at;
  std::uint64_t plain = 0;
  const bool read = base == 16 ? plain_hex(from, end, plain) : plain_decimal(from, end, plain);
  if (read && from != end && *from == ' ') {
    value = static_cast<Number>(plain);
    at = from + 1;
    return true;
  }
  auto [next, error] = std::from_chars(at, end, value, base);
  if (error != std::errc() || next == end || *next != ' ') return false;
  at = next + 1;
  return true;
}

// "file <inode> <size> <seconds> <nanoseconds> <identity hash, hex> <escaped name>".
[[nodiscard]] bool parse_file_line(std::string_view rest, notify_state& state) {
  known_file file;
  const char* at = rest.data();
  const char* end = rest.data() + rest.size();
  if (!number_field<10>(at, end, file.signature.inode) ||
      !number_field<10>(at, end, file.signature.size) ||
      !number_field<10>(at, end, file.signature.seconds) ||
      !number_field<10>(at, end, file.signature.nanoseconds) ||
      !number_field<16>(at, end, file.identity_hash))
    return false;
  std::string_view name(at, end - at);
  if (name.find('\\') == std::string_view::npos) {
    state.files.insert_or_assign(name, file);
    return true;
  }
  std::optional<std::string> unescaped = line_unescaped(name);
  if (!unescaped) return false;
  state.files.insert_or_assign(*unescaped, file);
  return true;
}

// Decimal numbers at the start of a line's rest, each followed by a space.
class number_fields {
 public:
  explicit number_fields(std::string_view text)
      : at_(text.data()), end_(text.data() + text.size()) {}
  template <typename Number>
  [[nodiscard]] bool next(Number& value) {
    auto [next, error] = std::from_chars(at_, end_, value);
    if (error != std::errc() || next == end_ || *next != ' ') return false;
    at_ = next + 1;
    return true;
  }
  std::string_view rest() const { return std::string_view(at_, end_ - at_); }

 private:
  const char* at_;
  const char* end_;
};

// "try <attempts> <first try> <refused at> <0|1 without recording> :<escaped refusal>
// <escaped identity>".
[[nodiscard]] bool parse_try_line(std::string_view rest, notify_state& state) {
  mail_attempt attempt;
  long long first = 0, refused = 0;
  int without = 0;
  number_fields fields(rest);
  auto field = [&](auto& value) { return fields.next(value); };
  if (!field(attempt.attempts) || !field(first) || !field(refused) || !field(without)) return false;
  std::string_view words = fields.rest();
  size_t space = words.find(' ');
  if (!words.starts_with(':') || space == std::string_view::npos) return false;
  std::optional<std::string> refusal = line_unescaped(words.substr(1, space - 1));
  std::optional<std::string> identity = line_unescaped(words.substr(space + 1));
  if (!refusal || !identity) return false;
  attempt.first_try = static_cast<std::time_t>(first);
  attempt.refused_at = static_cast<std::time_t>(refused);
  attempt.without_recording = without != 0;
  attempt.refusal = std::move(*refusal);
  state.attempts.insert_or_assign(std::move(*identity), std::move(attempt));
  return true;
}

std::string try_line(const std::string& identity, const mail_attempt& attempt) {
  std::string line(try_key);
  append_pieces(line, {std::to_string(attempt.attempts), " ",
                       std::to_string(static_cast<long long>(attempt.first_try)), " ",
                       std::to_string(static_cast<long long>(attempt.refused_at)),
                       attempt.without_recording ? " 1 :" : " 0 :",
                       line_escaped(attempt.refusal, true), " ", line_escaped(identity)});
  return line;
}

// "command <0|1 done> <runs> <failures> <first try> <escaped index name> <escaped identity>".
[[nodiscard]] bool parse_command_line(std::string_view rest, notify_state& state) {
  command_attempt attempt;
  long long first = 0;
  int done = 0;
  number_fields fields(rest);
  auto field = [&](auto& value) { return fields.next(value); };
  if (!field(done) || !field(attempt.runs) || !field(attempt.failures) || !field(first))
    return false;
  std::string_view words = fields.rest();
  size_t space = words.find(' ');
  if (space == std::string_view::npos) return false;
  std::optional<std::string> name = line_unescaped(words.substr(0, space));
  std::optional<std::string> identity = line_unescaped(words.substr(space + 1));
  if (!name || !identity) return false;
  attempt.index_name = std::move(*name);
  attempt.first_try = static_cast<std::time_t>(first);
  attempt.done = done != 0;
  state.commands.insert_or_assign(std::move(*identity), std::move(attempt));
  return true;
}

std::string command_line_of(const std::string& identity, const command_attempt& attempt) {
  std::string line(command_key);
  append_pieces(line, {attempt.done ? "1 " : "0 ", std::to_string(attempt.runs), " ",
                       std::to_string(attempt.failures), " ",
                       std::to_string(static_cast<long long>(attempt.first_try)), " ",
                       line_escaped(attempt.index_name, true), " ", line_escaped(identity)});
  return line;
}

// "rate <seconds> <seconds>...": the moments of the last minute's mails.
[[nodiscard]] bool parse_rate_line(std::string_view rest, notify_state& state) {
  const char* at = rest.data();
  const char* end = rest.data() + rest.size();
  while (at != end) {
    long long moment = 0;
    auto [next, error] = std::from_chars(at, end, moment);
    if (error != std::errc() || (next != end && *next != ' ')) return false;
    state.recent_mails.push_back(static_cast<std::time_t>(moment));
    at = next == end ? end : next + 1;
  }
  return !state.recent_mails.empty();
}

std::string rate_line(const std::vector<std::time_t>& moments) {
  std::string line(rate_key);
  for (std::time_t moment : moments)
    line.append(std::to_string(static_cast<long long>(moment))).append(1, ' ');
  line.pop_back();
  return line;
}

std::string file_line(std::string_view name, const known_file& file) {
  char numbers[128];
  std::snprintf(numbers, sizeof numbers, "%llu %lld %lld %lld %llx ",
                static_cast<unsigned long long>(file.signature.inode),
                static_cast<long long>(file.signature.size),
                static_cast<long long>(file.signature.seconds),
                static_cast<long long>(file.signature.nanoseconds),
                static_cast<unsigned long long>(file.identity_hash));
  std::string line(file_key);
  return line.append(numbers).append(line_escaped(name));
}

// False when the escaped identity surely ends with its separator (the recording's size empty):
// "\x1f" at its end, not itself part of an escaped backslash.
bool may_have_recording(std::string_view escaped) {
  if (escaped.size() < 4) return true;
  const std::string_view last = escaped.substr(escaped.size() - 4);
  const bool separator = last == "\\x1f" || last == "\\x1F";
  return !separator || (escaped.size() > 4 && escaped[escaped.size() - 5] == '\\');
}

// "call <mark> <file time> <escaped identity>"; before the file time was kept, "call <mark>
// <escaped identity>". The identity is appended to block as it is written, its escapes checked.
[[nodiscard]] std::optional<marked_call> parse_call_line(std::string_view rest, bool with_time,
                                                         std::string& block) {
  std::optional<call_mark> mark;
  for (const auto& [known, name] : mark_names) {
    if (!rest.starts_with(name)) continue;
    mark = known;
    rest.remove_prefix(name.size());
    break;
  }
  if (!mark) return std::nullopt;
  std::int64_t file_time = 0;
  if (with_time) {
    const char* at = rest.data();
    if (!number_field<10>(at, rest.data() + rest.size(), file_time)) return std::nullopt;
    rest.remove_prefix(static_cast<size_t>(at - rest.data()));
  }
  if (!escapes_whole(rest)) return std::nullopt;
  const size_t offset = block.size();
  block.append(rest);
  return marked_call{static_cast<std::uint32_t>(offset),
                     static_cast<std::uint32_t>(rest.size()),
                     *mark,
                     may_have_recording(rest),
                     file_time,
                     0};
}

// Room for as many lines as a file of this size could hold of each kind (a call line and a
// file line take some seventy bytes each): made once, and only what is used is ever touched.
void make_room(size_t file_size, notify_state& state, std::vector<marked_call>& calls,
               std::string& identities) {
  const size_t most_lines = file_size / 48 + 16;
  calls.reserve(most_lines);
  identities.reserve(most_lines * 48);
  state.files.reserve(most_lines, most_lines * 16);
}

// "accepted <moment>": when a mail was last accepted.
[[nodiscard]] bool parse_accepted_line(std::string_view rest, notify_state& state) {
  long long moment = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), moment);
  if (error != std::errc() || end != rest.data() + rest.size()) return false;
  state.last_accepted = static_cast<std::time_t>(moment);
  return true;
}

// The state of one file; nothing when it is missing or not a whole state file. older is set
// for a file of the previous version.
[[nodiscard]] std::optional<notify_state> read_state_file(const std::string& path, bool& exists,
                                                          bool& older) {
  line_reader file = exact_name_reader(path);
  exists = file.is_open();
  std::string room;
  std::string_view line;
  if (!exists || !file.next_whole_view(line, room)) return std::nullopt;
  older = line == notify_state_header_before_identities;
  if (!older && line != notify_state_header) return std::nullopt;
  notify_state state;
  std::vector<marked_call> calls;
  std::string identities;
  make_room(static_cast<size_t>(file.size_at_open().value_or(0)), state, calls, identities);
  while (file.next_whole_view(line, room)) {
    // The call and file lines first: they are nearly all of a file.
    if (line.starts_with(call_key)) {
      std::optional<marked_call> call =
          parse_call_line(line.substr(call_key.size()), !older, identities);
      if (!call) return std::nullopt;
      calls.push_back(*call);
    } else if (line.starts_with(file_key)) {
      if (!parse_file_line(line.substr(file_key.size()), state)) return std::nullopt;
    } else if (line.starts_with(try_key)) {
      if (!parse_try_line(line.substr(try_key.size()), state)) return std::nullopt;
    } else if (line.starts_with(accepted_key)) {
      if (!parse_accepted_line(line.substr(accepted_key.size()), state)) return std::nullopt;
    } else if (line.starts_with(command_key)) {
      if (!parse_command_line(line.substr(command_key.size()), state)) return std::nullopt;
    } else if (line.starts_with(rate_key)) {
      if (!parse_rate_line(line.substr(rate_key.size()), state)) return std::nullopt;
    } else if (line.starts_with(end_key)) {
      // The last line counts the calls: a file cut short is not taken for a whole one.
      if (line.substr(end_key.size()) != std::to_string(calls.size()) ||
          file.next_whole_view(line, room))
        return std::nullopt;
      state.take_calls(std::move(identities), std::move(calls));
      // The cache holds the hashes of the older identities: every file is read once again.
      if (older) state.files.clear();
      return state;
    } else if (auto failing = parse_failing_line(line)) {
      state.failing = std::move(failing);
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<index_file_cache::entry>::iterator index_file_cache::position_of(
    std::string_view name) {
  return std::lower_bound(
      entries_.begin(), entries_.end(), name,
      [this](const entry& each, std::string_view wanted) { return name_of(each) < wanted; });
}

const known_file* index_file_cache::find(std::string_view name) {
  if (next_ < entries_.size() && name_of(entries_[next_]) == name) return &entries_[next_++].file;
  auto found = position_of(name);
  if (found == entries_.end() || name_of(*found) != name) return nullptr;
  next_ = static_cast<size_t>(found - entries_.begin()) + 1;
  return &found->file;
}

void index_file_cache::insert_or_assign(std::string_view name, const known_file& file) {
  const bool last = entries_.empty() || name_of(entries_.back()) < name;
  auto position = last ? entries_.end() : position_of(name);
  const size_t at = static_cast<size_t>(position - entries_.begin());
  if (position != entries_.end() && name_of(*position) == name) {
    position->file = file;
    kept_[at] = true;
    return;
  }
  entry added{static_cast<std::uint32_t>(names_.size()), static_cast<std::uint32_t>(name.size()),
              file};
  names_.append(name);
  if (last) {  // as the state file's lines come: nothing to move
    entries_.push_back(added);
    kept_.push_back(true);
    return;
  }
  entries_.insert(position, added);
  kept_.insert(kept_.begin() + static_cast<std::ptrdiff_t>(at), true);
  if (at < next_) ++next_;  // still the entry after the last one found
}

size_t index_file_cache::end_check() {
  size_t kept = 0, name_bytes = 0;
  for (size_t each = 0; each < entries_.size(); ++each) {
    if (!kept_[each]) continue;
    entries_[kept++] = entries_[each];
    name_bytes += entries_[each].length;
  }
  const size_t dropped = entries_.size() - kept;
  entries_.resize(kept);
  kept_.assign(kept, true);
  next_ = 0;
  // The names of entries dropped or set anew stay in the block until they are most of it.
  if (names_.size() > 2 * name_bytes + 4096) {
    std::string names;
    names.reserve(name_bytes);
    for (entry& each : entries_) {
      const std::string_view name = name_of(each);
      each.offset = static_cast<std::uint32_t>(names.size());
      names.append(name);
    }
    names_ = std::move(names);
  }
  return dropped;
}

void index_file_cache::reserve(size_t entries, size_t name_bytes) {
  entries_.reserve(entries);
  kept_.reserve(entries);
  names_.reserve(name_bytes);
}

bool notify_state::knows(std::string_view identity) const {
  return knows_hash(identity_hash(identity));
}

bool notify_state::knows_hash(std::uint64_t hash) const {
  make_hashes();
  if (slots_.empty()) return false;
  for (size_t slot = hash & (slots_.size() - 1);; slot = (slot + 1) & (slots_.size() - 1)) {
    if (slots_[slot] == hash) return true;
    if (slots_[slot] == 0) return false;
  }
}

void notify_state::index(std::uint64_t hash) const {
  size_t slot = hash & (slots_.size() - 1);
  while (slots_[slot] != 0 && slots_[slot] != hash) slot = (slot + 1) & (slots_.size() - 1);
  slots_[slot] = hash;
}

void notify_state::make_hashes() const {
  if (hashed_) return;
  std::string room;
  for (marked_call& call : calls_) {
    room.clear();
    static_cast<void>(append_unescaped(room, escaped_identity(call)));  // checked at the load
    call.hash = identity_hash(room);
  }
  hashed_ = true;
  index_all();
}

void notify_state::mark(std::string_view identity, call_mark mark, std::int64_t file_time) {
  make_hashes();
  const std::string escaped = line_escaped(identity);
  calls_.push_back({static_cast<std::uint32_t>(identities_.size()),
                    static_cast<std::uint32_t>(escaped.size()), mark,
                    !identity_part_of(identity, identity_part::recording_size).empty(), file_time,
                    identity_hash(identity)});
  identities_.append(escaped);
  if (slots_.size() < 2 * calls_.size())
    index_all();  // a larger table
  else
    index(calls_.back().hash);
}

std::string notify_state::identity(const marked_call& call) const {
  return line_unescaped(escaped_identity(call)).value_or(std::string());
}

std::vector<known_call> notify_state::calls() const {
  std::vector<known_call> calls;
  calls.reserve(calls_.size());
  for (const marked_call& call : calls_)
    calls.push_back({identity(call), call.mark, call.file_time});
  return calls;
}

void notify_state::take_calls(std::string block, std::vector<marked_call> calls) {
  identities_ = std::move(block);
  calls_ = std::move(calls);
  slots_.clear();
  hashed_ = false;
}

void notify_state::forget_if(const std::function<bool(const marked_call&)>& forget) {
  make_hashes();
  const size_t before = calls_.size();
  std::erase_if(calls_, forget);
  // The block keeps the state file's other lines and the identities forgotten: once they are
  // most of it, it is made anew of the identities kept.
  size_t kept_bytes = 0;
  for (const marked_call& call : calls_) kept_bytes += call.length;
  if (calls_.size() != before && identities_.size() > 4 * kept_bytes + 4096) {
    std::string kept;
    kept.reserve(kept_bytes);
    for (marked_call& call : calls_) {
      const size_t offset = kept.size();
      kept.append(escaped_identity(call));
      call.offset = static_cast<std::uint32_t>(offset);
    }
    identities_ = std::move(kept);
  }
  index_all();
}

void notify_state::index_all() const {
  size_t size = 64;
  while (size < 2 * calls_.size()) size *= 2;
  slots_.assign(size, 0);
  for (const marked_call& call : calls_) index(call.hash);
}

loaded_state load_notify_state(const std::string& data_directory) {
  loaded_state loaded;
  bool exists = false;
  if (auto state = read_state_file(path_in(data_directory, notify_state_name), exists,
                                   loaded.older_identities)) {
    loaded.state = std::move(*state);
    loaded.origin = state_origin::state_file;
    return loaded;
  }
  loaded.state_file_damaged = exists;
  bool old_exists = false;
  if (auto state = read_state_file(path_in(data_directory, notify_state_old_name), old_exists,
                                   loaded.older_identities)) {
    loaded.state = std::move(*state);
    loaded.origin = state_origin::last_good_copy;
  } else {
    loaded.older_identities = false;
  }
  return loaded;
}

void save_notify_state(const std::string& data_directory, const notify_state& state) {
  // Without a state file (the first run, or one removed) the old file stays what it is: the
  // last good copy.
  const std::string target = path_in(data_directory, notify_state_name);
  std::optional<std::string> old_file;
  if (is_plain_file(target)) old_file = path_in(data_directory, notify_state_old_name);
  file_replacement replacement(target, path_in(data_directory, ".amw_notify.new"), old_file);
  line_writer& out = replacement.writer();
  out.whole_line(notify_state_header);
  if (state.failing) out.whole_line(failing_line(*state.failing));
  std::string line;
  // Each identity as it was read or escaped when it was marked: a line read comes out byte for
  // byte as it went in.
  for (const marked_call& call : state.marked()) {
    line.assign(call_key)
        .append(mark_name(call.mark))
        .append(std::to_string(call.file_time))
        .append(1, ' ')
        .append(state.escaped_identity(call));
    out.whole_line(line);
  }
  for (const auto& [identity, attempt] : state.attempts)
    out.whole_line(try_line(identity, attempt));
  for (const auto& [identity, attempt] : state.commands)
    out.whole_line(command_line_of(identity, attempt));
  if (state.last_accepted != 0)
    out.whole_line(std::string(accepted_key) +
                   std::to_string(static_cast<long long>(state.last_accepted)));
  if (!state.recent_mails.empty()) out.whole_line(rate_line(state.recent_mails));
  state.files.for_each([&](std::string_view name, const known_file& file) {
    out.whole_line(file_line(name, file));
  });
  out.whole_line(std::string(end_key) + std::to_string(state.marked().size()));
  if (!replacement.commit()) throw_io_error("keep the old file", old_file.value_or(target));
}

void open_state_files(const std::string& data_directory) {
  const std::string target = path_in(data_directory, notify_state_name);
  struct stat info;
  if (::lstat(target.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) throw io_error("open", target, ELOOP);
    if (!S_ISREG(info.st_mode)) throw io_error("open", target, EISDIR);
    if (!open_file(target, O_RDONLY | O_NOFOLLOW)) throw_io_error("open", target);
  } else if (errno != ENOENT) {
    throw_io_error("open", target);
  }
  // The lock every save takes (file_replacement's own name for it).
  const std::string lock = path_in(data_directory, ".amw_notify.dat.lock");
  auto taken = file_lock::take(lock, file_lock::waiting::give_up);
  if (auto* failed = std::get_if<file_lock::failure>(&taken);
      failed && failed->failed == file_lock::failure::step::open)
    throw io_error("open", lock, failed->error_number);
}

}  // namespace amw

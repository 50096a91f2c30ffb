// judged_recordings.cpp: the judged recordings' lines, written and read.
#include "machine/judged_recordings.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "machine/identity_hash.h"
#include "store/file_replacement.h"
#include "store/line_escape.h"
#include "text/plain_numbers.h"
#include "text/text.h"

namespace amw {

namespace {

// Turns stored judgements into text lines and back, and answers lookups by a call's identity.
// Reading goes from the header through the judged lines to a closing count; each line's leading
// fields are parsed, and the escaped identity left over is appended to one block that the entries
// refer to by offset. A completed read builds the hash table of escaped texts, while the sorted
// list of identity hashes waits for the first find(). Saving writes a map in the same line format
// through a replacement file.
constexpr std::string_view judged_key = "judged ";
constexpr std::string_view end_key = "end ";

// A reason absent from this list could still be written, but its line would be refused on reading
// and the whole file taken as damaged.
constexpr recording_reason every_reason[] = {
    recording_reason::speech,       recording_reason::unreadable, recording_reason::empty,
    recording_reason::short_speech, recording_reason::tone,       recording_reason::noise,
    recording_reason::silence};

// A word without spaces: "no message" as "no_message", "short speech" as "short_speech".
std::string field_word(std::string_view word) {
  std::string field(word);
  for (char& c : field)
    if (c == ' ') c = '_';
  return field;
}

// The identity goes last because the reader takes everything after the fifth field as identity, so
// spaces in it cannot be mistaken for field ends.
std::string judged_line(const std::string& identity, const stored_judgement& judgement) {
  std::string line(judged_key);
  append_pieces(line, {field_word(label_word(judgement.label)), " ",
                       field_word(reason_word(judgement.reason)), " "});
  for (std::int64_t number :
       {judgement.length_ms, judgement.speech_start_ms, judgement.speech_end_ms})
    line.append(std::to_string(number)).push_back(' ');
  return line.append(line_escaped(identity));
}

// The next word of rest, up to a space; the rest then after it.
std::optional<std::string_view> next_field(std::string_view& rest) {
  const size_t space = rest.find(' ');
  // A field needs at least one character and a space after it; two spaces in a row therefore
  // refuse the line. On failure rest is left as it was.
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  std::string_view field = rest.substr(0, space);
  rest.remove_prefix(space + 1);
  return field;
}

// The field words of the labels and reasons, made once rather than at every line's comparison.
struct field_words {
  std::string no_message = field_word(label_word(recording_label::no_message));
  std::string message = field_word(label_word(recording_label::message));
  std::vector<std::pair<recording_reason, std::string>> reasons;
  field_words() {
    for (recording_reason known : every_reason)
      reasons.emplace_back(known, field_word(reason_word(known)));
  }
};

// A judged line's judgement; its rest is then the escaped identity, not checked yet.
[[nodiscard]] std::optional<stored_judgement> parse_judgement(std::string_view& rest) {
  static const field_words words;
  stored_judgement judgement;
  std::optional<std::string_view> label = next_field(rest);
  std::optional<std::string_view> reason = next_field(rest);
  if (!label || !reason) return std::nullopt;
  // The label "message" needs no assignment, being the default of stored_judgement; any other word
  // refuses the line.
  if (*label == words.no_message)
    judgement.label = recording_label::no_message;
  else if (*label != words.message)
    return std::nullopt;
  bool reason_known = false;
  for (const auto& [known, word] : words.reasons)
    if (*reason == word) {
      judgement.reason = known;
      reason_known = true;
      break;
    }
  if (!reason_known) return std::nullopt;
  for (std::int64_t* number :
       {&judgement.length_ms, &judgement.speech_start_ms, &judgement.speech_end_ms}) {
    // Plain digits, as every line this program writes has them, without from_chars.
    const char* at = rest.data();
    std::uint64_t plain = 0;
    // rest moves only when the digits run right up to a space: "4020 0 0 " gives 4020 and drops
    // five characters. Otherwise the slower path below starts again at the same field.
    if (plain_decimal(at, rest.data() + rest.size(), plain) && at != rest.data() + rest.size() &&
        *at == ' ') {
      *number = static_cast<std::int64_t>(plain);
      rest.remove_prefix(static_cast<size_t>(at - rest.data()) + 1);
      continue;
    }
    std::optional<std::string_view> field = next_field(rest);
    if (!field) return std::nullopt;
    auto [end, error] = std::from_chars(field->data(), field->data() + field->size(), *number);
    // from_chars accepts a minus sign and stops quietly at a stray character, so "-5" and "12x"
    // both have to be refused here.
    if (error != std::errc() || end != field->data() + field->size() || *number < 0)
      return std::nullopt;
  }
  return judgement;
}

}  // namespace

// The values are matched by position, so their order must follow the members of stored_judgement.
stored_judgement stored(const recording_judgement& judgement) {
  return {judgement.label, judgement.reason, judgement.length_ms, judgement.speech_start_ms,
          judgement.speech_end_ms};
}

// Reads a file's lines into an index: false when the file is there but not whole.
struct judged_index_reader {
  static bool read(const std::string& path, judged_index& index) {
    line_reader file = exact_name_reader(path);
    if (!file.is_open()) return true;
    std::string room;
    std::string_view line;
    if (!file.next_whole_view(line, room) || line != judged_recordings_header) return false;
    // Room for as many lines as the file could hold (a line takes some eighty bytes): made
    // once, and only what is used is ever touched.
    const size_t most_lines = static_cast<size_t>(file.size_at_open().value_or(0)) / 64 + 16;
    std::vector<judged_index::entry>& entries = index.entries_;
    entries.reserve(most_lines);
    index.block_.reserve(most_lines * 64);
    while (file.next_whole_view(line, room)) {
      if (!line.starts_with(judged_key)) {
        // The count is compared as text and must be the last line: after three judged lines only
        // "end 3" with nothing following is accepted. Repeated identities count once per line.
        if (!line.starts_with(end_key) ||
            line.substr(end_key.size()) != std::to_string(entries.size()) ||
            file.next_whole_view(line, room))
          return false;
        // The size stays a power of two so that a mask can replace the remainder: 32 entries fit
        // 64 slots, 40 need 128.
        size_t size = 64;
        while (size < 2 * entries.size()) size *= 2;
        index.table_.assign(size, 0);
        for (std::uint32_t number = 0; number < entries.size(); ++number)
          index.add_to_table(number);
        return true;
      }
      std::string_view rest = line.substr(judged_key.size());
      std::optional<stored_judgement> judgement = parse_judgement(rest);
      // Checking the escapes here is what lets find() ignore the result of unescaping and all()
      // dereference it untested.
      if (!judgement || rest.empty() || !escapes_whole(rest)) return false;
      // The block's size before the append is the offset at which this identity will begin.
      entries.push_back({static_cast<std::uint32_t>(index.block_.size()),
                         static_cast<std::uint32_t>(rest.size()),
                         std::hash<std::string_view>{}(rest), *judgement});
      index.block_.append(rest);
    }
    // The lines ran out before an end line, so the file was cut short.
    return false;
  }
};

void judged_index::add_to_table(std::uint32_t number) {
  const size_t mask = table_.size() - 1;
  // With 64 slots a hash of 200 starts at slot 8 and moves on past taken slots, wrapping at the
  // end. The search for a free slot ends only because the table is at most half full.
  size_t slot = entries_[number].escaped_hash & mask;
  while (table_[slot] != 0) slot = (slot + 1) & mask;
  table_[slot] = number + 1;
}

bool judged_index::holds_escaped(std::string_view escaped_identity) const {
  // No table exists when there was no file to read, and the mask below would be meaningless.
  if (table_.empty()) return false;
  const std::uint64_t hash = std::hash<std::string_view>{}(escaped_identity);
  const size_t mask = table_.size() - 1;
  for (size_t slot = hash & mask; table_[slot] != 0; slot = (slot + 1) & mask) {
    const entry& each = entries_[table_[slot] - 1];
    // Equal hashes do not prove equal texts, so the text decides.
    if (each.escaped_hash == hash && escaped_of(each) == escaped_identity) return true;
  }
  return false;
}

const stored_judgement* judged_index::find(std::string_view identity) const {
  // Built on demand in a mutable member, although find() is const.
  if (by_identity_.empty() && !entries_.empty()) {
    by_identity_.reserve(entries_.size());
    std::string room;
    for (std::uint32_t number = 0; number < entries_.size(); ++number) {
      room.clear();
      static_cast<void>(append_unescaped(room, escaped_of(entries_[number])));  // checked
      by_identity_.emplace_back(identity_hash(room), number);
    }
    // Pairs sort by hash and then by entry number, which keeps lines of one hash in file order.
    std::sort(by_identity_.begin(), by_identity_.end());
  }
  const std::uint64_t hash = identity_hash(identity);
  const stored_judgement* found = nullptr;
  // Number 0 makes the lowest possible pair for this hash, so the search lands on its first entry.
  for (auto each = std::lower_bound(by_identity_.begin(), by_identity_.end(),
                                    std::pair<std::uint64_t, std::uint32_t>(hash, 0));
       each != by_identity_.end() && each->first == hash; ++each) {
    const entry& one = entries_[each->second];
    // The loop goes on after a match so that the last line wins. The pointer refers into the
    // entries and is valid no longer than they are.
    if (line_unescaped(escaped_of(one)) == identity) found = &one.judgement;
  }
  return found;
}

judged_recordings judged_index::all() const {
  judged_recordings judged;
  // The map may end up smaller than size(), as repeated identities merge into one.
  judged.reserve(entries_.size());
  for (const entry& each : entries_)
    judged.insert_or_assign(*line_unescaped(escaped_of(each)), each.judgement);
  return judged;
}

indexed_judgements read_judged_index(const std::string& data_directory) {
  indexed_judgements loaded;
  std::string path = data_directory;
  // The name is appended without a separator, so the directory must already end in one. On failure
  // the whole result is replaced, dropping the lines read before the fault.
  if (!judged_index_reader::read(path.append(judged_recordings_name), loaded.judged))
    loaded = {{}, true};
  return loaded;
}

loaded_judgements read_judged_recordings(const std::string& data_directory) {
  indexed_judgements indexed = read_judged_index(data_directory);
  return {indexed.judged.all(), indexed.damaged};
}

void save_judged_recordings(const std::string& data_directory, const judged_recordings& judged) {
  std::string target = data_directory, new_file = data_directory;
  file_replacement replacement(target.append(judged_recordings_name),
                               new_file.append(".amw_judged.new"));
  line_writer& out = replacement.writer();
  out.whole_line(judged_recordings_header);
  // The map's order is unspecified, which does no harm: its identities are unique, so no line
  // depends on coming later.
  for (const auto& [identity, judgement] : judged) out.whole_line(judged_line(identity, judgement));
  out.whole_line(std::string(end_key) + std::to_string(judged.size()));
  static_cast<void>(replacement.commit());  // without an old file it is never false
}

}  // namespace amw

// judged_recordings.cpp: the judged recordings' lines, written and read.
#include "store/judged_recordings.h"

#include <charconv>
#include <optional>

#include "store/file_replacement.h"
#include "store/line_escape.h"
#include "text/text.h"

namespace amw {

namespace {

// The space belongs to the key, so that what follows it starts right at the first field or at the
// count.
constexpr std::string_view judged_key = "judged ";
constexpr std::string_view end_key = "end ";

// parse_judged_line knows a reason only by this list: one missing here would still be written, but
// its line would be refused and the whole file read as damaged.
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

// The identity comes last because it may hold spaces, which line_escaped leaves alone here; its
// control bytes are escaped, so a line break in it cannot split the line.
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
  // An empty field, as two spaces in a row make, is refused like a missing space, and rest then
  // stays unchanged.
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  std::string_view field = rest.substr(0, space);
  rest.remove_prefix(space + 1);
  return field;
}

// Takes the line after its key. The map is touched only once every field has passed, and one false
// makes the caller give up the whole file.
[[nodiscard]] bool parse_judged_line(std::string_view rest, judged_recordings& judged) {
  stored_judgement judgement;
  std::optional<std::string_view> label = next_field(rest);
  std::optional<std::string_view> reason = next_field(rest);
  if (!label || !reason) return false;
  if (*label == field_word(label_word(recording_label::no_message)))
    judgement.label = recording_label::no_message;
  else if (*label != field_word(label_word(recording_label::message)))
    return false;
  bool reason_known = false;
  for (recording_reason known : every_reason)
    if (*reason == field_word(reason_word(known))) {
      judgement.reason = known;
      reason_known = true;
    }
  if (!reason_known) return false;
  for (std::int64_t* number :
       {&judgement.length_ms, &judgement.speech_start_ms, &judgement.speech_end_ms}) {
    std::optional<std::string_view> field = next_field(rest);
    if (!field) return false;
    // The number must fill its field: "40x" stops at the x and is refused, as are a value too
    // large for 64 bits and a negative one.
    auto [end, error] = std::from_chars(field->data(), field->data() + field->size(), *number);
    if (error != std::errc() || end != field->data() + field->size() || *number < 0) return false;
  }
  std::optional<std::string> identity = line_unescaped(rest);
  if (!identity || identity->empty()) return false;
  // A repeated identity keeps its last line; the caller counts both lines all the same.
  judged.insert_or_assign(std::move(*identity), judgement);
  return true;
}

}  // namespace

stored_judgement stored(const recording_judgement& judgement) {
  return {judgement.label, judgement.reason, judgement.length_ms, judgement.speech_start_ms,
          judgement.speech_end_ms};
}

loaded_judgements read_judged_recordings(const std::string& data_directory) {
  loaded_judgements loaded;
  std::string path = data_directory;
  line_reader file = exact_name_reader(path.append(judged_recordings_name));
  // A missing file is not damaged: the result is empty with the flag unset.
  if (!file.is_open()) return loaded;
  std::string line;
  size_t lines = 0;
  bool whole = false;
  if (file.next_whole_line(line) && line == judged_recordings_header) {
    while (file.next_whole_line(line)) {
      std::string_view text = line;
      if (text.starts_with(judged_key)) {
        if (!parse_judged_line(text.substr(judged_key.size()), loaded.judged)) break;
        ++lines;
      } else {
        // After one judged line only "end 1" fits, compared as text, so "end 01" does not. The
        // order matters: text views line, which the last read overwrites, and that read must find
        // no further line.
        whole = text.starts_with(end_key) && text.substr(end_key.size()) == std::to_string(lines) &&
                !file.next_whole_line(line);
        break;
      }
    }
  }
  // Judgements parsed before the fault are dropped too.
  if (!whole) loaded = {{}, true};
  return loaded;
}

void save_judged_recordings(const std::string& data_directory, const judged_recordings& judged) {
  std::string target = data_directory, new_file = data_directory;
  file_replacement replacement(target.append(judged_recordings_name),
                               new_file.append(".amw_judged.new"));
  line_writer& out = replacement.writer();
  out.whole_line(judged_recordings_header);
  for (const auto& [identity, judgement] : judged) out.whole_line(judged_line(identity, judgement));
  // Each map entry made one line, so the size is the count the reader expects.
  out.whole_line(std::string(end_key) + std::to_string(judged.size()));
  static_cast<void>(replacement.commit());  // without an old file it is never false
}

}  // namespace amw

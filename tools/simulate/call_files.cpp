// call_files.cpp: one call as the machine stores it: CALLnnnn.IDX, .WAV and .ALW.
#include "call_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <memory>

namespace amw::simulate {

namespace {

// The companion file holds the first second of the message in A-law, the form the
// ISDN card delivers; the front end only moves and deletes it.
constexpr std::uint32_t companion_samples = sample_rate;

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF, which bytes above 0x7F may be when char is signed.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::string call_base_name(std::uint64_t number) { return "CALL" + number_text(number, 4); }

// The lines carry no labels, so a reader can tell them apart only by position;
// write_call_files_in_place also counts on at least four line ends being here.
std::string index_record(const call_spec& call) {
  std::string record;
  const auto line = [&record](std::string_view text) {
    record += text;
    record += "\r\n";
  };
  line(call.caller);
  line(date_text(call.at));
  line(time_text(call.at));
  // Only a recording stores its length; the other kinds get "0" even if rec_seconds is set.
  line(call.kind == call_kind::recording ? number_text(call.rec_seconds) : "0");
  line(call.target);
  // The WAV name stays in upper case here even when lower_case_names gives the file itself a
  // lower-case name.
  line(call_base_name(call.number) + ".WAV");
  line(call.heard ? "1" : "0");
  line(call.kind == call_kind::data ? "1" : "0");
  return record;
}

std::string call_file_path(const std::string& dir, const call_spec& call,
                           std::string_view extension) {
  std::string name = call_base_name(call.number) + std::string(extension);
  // Only the file name is lowered. dir keeps its case, since it names an existing directory on a
  // file system that may tell cases apart.
  return join_path(dir, call.lower_case_names ? lower(name) : name);
}

void write_call_files(const std::string& dir, const call_spec& call, placement how) {
  if (call.kind == call_kind::recording) {
    sample_generator source(call.pattern, call.number);
    std::string alaw;
    // The WAV is written before the companion because this call is handed alaw, which the next
    // write stores as the .ALW file.
    write_wav_file(call_file_path(dir, call, ".WAV"), source, call.sample_count, how, &alaw,
                   companion_samples);
    write_file(call_file_path(dir, call, ".ALW"), alaw, how);
  }
  write_file(call_file_path(dir, call, ".IDX"), index_record(call), how);
}

// Differs from write_call_files in the index alone: a reader that opens it while between_writes
// runs finds four lines instead of eight.
void write_call_files_in_place(const std::string& dir, const call_spec& call,
                               const std::function<void()>& between_writes) {
  if (call.kind == call_kind::recording) {
    sample_generator source(call.pattern, call.number);
    std::string alaw;
    write_wav_file(call_file_path(dir, call, ".WAV"), source, call.sample_count,
                   placement::renamed_in, &alaw, companion_samples);
    write_file(call_file_path(dir, call, ".ALW"), alaw, placement::renamed_in);
  }
  const std::string record = index_record(call);
  std::size_t half = 0;
  // Each pass moves half just past the next CR LF. With a one-character caller and a length of
  // "0", the four lines take 3 + 12 + 10 + 3 bytes, so half ends at 28.
  for (int line = 0; line < 4; ++line) half = record.find("\r\n", half) + 2;
  const std::string path = call_file_path(dir, call, ".IDX");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail_errno("cannot create", path);
  const std::string_view parts[] = {std::string_view(record).substr(0, half),
                                    std::string_view(record).substr(half)};
  // A short write counts as a failure; it is not continued, so each part reaches the file in one
  // call and the split stays where half puts it.
  bool written =
      ::write(fd, parts[0].data(), parts[0].size()) == static_cast<ssize_t>(parts[0].size());
  // The callback is skipped when the first part failed. The descriptor is still open while it
  // runs.
  if (written) between_writes();
  written = written &&
            ::write(fd, parts[1].data(), parts[1].size()) == static_cast<ssize_t>(parts[1].size());
  // close comes first in the condition so that the descriptor is released even when a write has
  // failed.
  if (::close(fd) != 0 || !written) fail_errno("cannot write", path);
}

std::uint64_t highest_call_number(const std::string& dir) {
  // The unique_ptr closes the directory on every way out of the function.
  std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
  if (!listing) fail_errno("cannot list", dir);
  std::uint64_t highest = 0;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    // Nine characters are "CALL", at least one digit and ".IDX". The length test comes first, so
    // the substr calls below stay in range.
    if (name.size() < 9 || !iequals(name.substr(0, 4), "CALL") ||
        !iequals(name.substr(name.size() - 4), ".IDX"))
      continue;
    // Drops the four characters at each end: "CALL0042.IDX" leaves "0042", which counts as 42.
    const std::string_view digits = name.substr(4, name.size() - 8);
    std::uint64_t number = 0;
    bool all_digits = true;
    for (char c : digits) {
      all_digits = all_digits && std::isdigit(static_cast<unsigned char>(c));
      // This also runs for characters that are no digits; the odd result is dropped because
      // all_digits is then false.
      number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (all_digits && number > highest) highest = number;
  }
  return highest;
}

}  // namespace amw::simulate

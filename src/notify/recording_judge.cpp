// recording_judge.cpp: judging the recordings once, the new ones first, the rest paced.
#include "notify/recording_judge.h"

#include <sys/stat.h>

#include <charconv>

#include "judgement/judgement.h"
#include "machine/call_identity.h"
#include "machine/call_index.h"
#include "store/line_escape.h"

namespace amw {

namespace {

// The recording's size as the identity holds it; nothing for a call without one.
std::optional<std::uint64_t> identity_recording_size(const std::string& identity) {
  // The whole part must be a number that fits: an empty part, "12x" or an overflow gives nothing,
  // while "0" is a recording of size 0 and not a missing one.
  std::string_view text = identity_part_of(identity, identity_part::recording_size);
  std::uint64_t size = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return size;
}

}  // namespace

// Rounded to the nearest second, halves upward: 3499 ms gives 3, 3500 ms gives 4.
std::int64_t length_seconds(const stored_judgement& judgement) {
  return (judgement.length_ms + 500) / 1000;
}

void recording_judge::load() {
  indexed_judgements loaded = read_judged_index(directory_);
  read_ = std::move(loaded.judged);
  // Without this, find() would go on answering from the results held before the load.
  judged_.reset();
  if (loaded.damaged)
    log_.write("Error - " + std::string(judged_recordings_name) +
               " damaged: every recording is judged anew !");
}

// The pointer leads into the results held here, so use or copy it before the next load() or
// judgement_of(), which may drop or replace entries.
const stored_judgement* recording_judge::find(const std::string& identity) const {
  if (!judged_) return read_.find(identity);
  auto found = judged_->find(identity);
  return found == judged_->end() ? nullptr : &found->second;
}

bool recording_judge::judged_as_escaped(std::string_view escaped_identity) const {
  if (!judged_) return read_.holds_escaped(escaped_identity);
  std::optional<std::string> identity = line_unescaped(escaped_identity);
  return identity && judged_->contains(*identity);
}

std::optional<stored_judgement> recording_judge::judgement_of(
    const std::string& identity, const std::function<bool(const std::string&)>& keep) {
  // A kept result returns at once: keep is not asked and nothing is saved.
  if (const stored_judgement* kept = find(identity)) return *kept;
  if (!identity_recording_size(identity)) return std::nullopt;
  const std::string number(identity_part_of(identity, identity_part::number));
  const recording_judgement judgement = judge_recording(call_file_name(directory_, number, ".WAV"));
  // The insert succeeds once per problem text, so a hundred recordings of one unreadable format
  // give one warning. The result is stored like the others.
  if (judgement.reason == recording_reason::unreadable &&
      formats_told_.insert(judgement.problem).second)
    log_.write("Warning - The recording of call " + number + " cannot be judged (" +
               judgement.problem + "): taken as a message, as is every recording of its kind !");
  // The full map is built only when a first recording is judged; from here on find() and
  // judged_as_escaped() answer from it and no longer from read_.
  if (!judged_) judged_ = read_.all();
  // Dropped before the new result goes in, so that one is saved even if keep would refuse its
  // identity.
  std::erase_if(*judged_, [&](const auto& entry) { return !keep(entry.first); });
  const stored_judgement result = stored(judgement);
  judged_->insert_or_assign(identity, result);
  save_judged_recordings(directory_, *judged_);
  log_.write("Recording of call " + number + " judged: " + std::string(label_word(result.label)) +
             " (" + std::string(reason_word(result.reason)) + "), " +
             std::to_string(length_seconds(result)) + " s.");
  return result;
}

void recording_judge::plan_backlog(std::vector<std::string> identities_oldest_first) {
  // The order of the rest is unchanged, so the newest stays at the back, where judge_next() takes
  // it.
  std::erase_if(identities_oldest_first, [&](const std::string& identity) {
    return find(identity) || !identity_recording_size(identity);
  });
  backlog_ = std::move(identities_oldest_first);
}

// The time starts at the clock's epoch, so a first backlog is due at once.
std::optional<std::chrono::steady_clock::time_point> recording_judge::backlog_due() const {
  if (backlog_.empty()) return std::nullopt;
  return next_backlog_;
}

void recording_judge::judge_next(const std::function<bool(const std::string&)>& keep) {
  while (!backlog_.empty()) {
    const std::string identity = std::move(backlog_.back());
    backlog_.pop_back();
    // A recording changed or gone since the plan is another call's, or none.
    const std::string number(identity_part_of(identity, identity_part::number));
    struct stat info;
    const std::string path = call_file_name(directory_, number, ".WAV");
    // The size on disk must equal the identity's: one planned with 8000 bytes is skipped if the
    // file now has 9000. Skipped entries cost no pause; the loop goes straight to the next.
    if (find(identity) || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        identity_recording_size(identity) != static_cast<std::uint64_t>(info.st_size))
      continue;
    // Set before judging, so the pause runs from the start of a judgement and also follows one
    // that throws.
    next_backlog_ = std::chrono::steady_clock::now() + backlog_pause;
    try {
      static_cast<void>(judgement_of(identity, keep));
    } catch (...) {
      // Planned anew at the next check, not tried one by one against the same failure.
      backlog_.clear();
      throw;
    }
    return;
  }
}

}  // namespace amw

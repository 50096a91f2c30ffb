// notifier.cpp: marking and mailing the new calls of one check.
#include "notify/notifier.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "machine/mp3_file.h"
#include "notify/call_mail.h"
#include "notify/mail_handover.h"
#include "notify/state_upgrade.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "store/file_helpers.h"

namespace amw {

namespace {

constexpr std::time_t day = 24 * 60 * 60;
constexpr std::time_t too_old_to_mail = 7 * day;
// A call that is gone is forgotten once it could no longer be mailed if it came back.
constexpr std::time_t forgotten_after = 8 * day;
constexpr size_t mails_a_minute = 20;
constexpr std::time_t rate_window = 60;
constexpr std::chrono::seconds first_backoff{60};
constexpr std::chrono::seconds longest_backoff{3600};
constexpr std::time_t refused_for_good_after = 60 * 60;

// KiB are rounded up, so 1 byte shows as 1 KiB and 1025 bytes as 2 KiB; from 1 MiB on there is one
// decimal, as in 1.5 MiB.
std::string size_text(off_t bytes) {
  char text[32];
  if (bytes < 1024 * 1024)
    std::snprintf(text, sizeof text, "%lld KiB", static_cast<long long>((bytes + 1023) / 1024));
  else
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

// The year this program was built: a call dated before it comes from a machine whose clock was
// reset (01.01.2000), not from the past.
int build_year() {
  constexpr std::string_view built = __DATE__;  // "Jan  4 2027"
  return std::stoi(std::string(built.substr(built.size() - 4)));
}

// The latest of a call's date and its index file's time, by which it is old: a restored backup
// keeps its files' times; a call without a date, or dated before the build year, counts by its
// file's time alone.
std::time_t latest_moment(std::int64_t file_time, std::string_view date, std::string_view time) {
  std::optional<std::time_t> moment = call_moment(date, time);
  std::tm local{};
  if (moment) ::localtime_r(&*moment, &local);
  const bool dated = moment && local.tm_year + 1900 >= build_year();
  return dated ? std::max<std::time_t>(*moment, file_time) : static_cast<std::time_t>(file_time);
}

bool too_old_when_seen(const new_call& call, std::time_t now) {
  return latest_moment(call.file.signature.seconds, call.record.call_date, call.record.call_time) <
         now - too_old_to_mail;
}

// A call gone from disk is forgotten once it would be too old to mail if it came back: by its
// date (the identity's second and third fields) and the file time it was marked with.
bool may_forget(std::string_view identity, std::int64_t file_time, std::time_t now) {
  return latest_moment(file_time, identity_part_of(identity, identity_part::date),
                       identity_part_of(identity, identity_part::time)) < now - forgotten_after;
}

// A message's recording that the judgement could read: the engine is given its speech span.
bool transcribable(const stored_judgement* judged) {
  return judged && judged->label == recording_label::message &&
         judged->reason != recording_reason::unreadable;
}

}  // namespace

notifier::notifier(const notify_settings& settings, activity_log& log, pace how)
    : settings_(settings),
      log_(log),
      pace_(how),
      watch_(settings.data_directory),
      commands_(settings, log),
      judge_(settings.data_directory, log),
      transcripts_(settings, log) {}

void notifier::load_state() {
  loaded_state loaded = load_notify_state(settings_.data_directory);
  state_ = std::move(loaded.state);
  judge_.load();
  transcripts_.load();
  first_run_ = loaded.origin == state_origin::first_run;
  const std::string name(notify_state_name);
  if (loaded.older_identities) {
    const size_t taken = take_older_identities(state_, settings_.data_directory);
    state_.files_changed = true;  // saved in the new version at the first check
    log_.write("State file " + name + " of the previous version: " + std::to_string(taken) +
               " calls there keep their marks under their new identities, none mailed.");
  }
  if (loaded.origin == state_origin::last_good_copy)
    log_.write("Error - State file " + name + (loaded.state_file_damaged ? " damaged" : " lost") +
               ": its last good copy " + std::string(notify_state_old_name) +
               " is used; a call mailed since may be mailed again !");
  else if (first_run_ && loaded.state_file_damaged)
    log_.write("Error - State file " + name +
               " damaged and no good copy: every call there now counts as mailed !");
}

bool notifier::wanted(const call_record& record) const {
  switch (kind_of(record)) {
    case call_kind::voice_record:
      return settings_.mail_recordings;
    case call_kind::voice_call:
      return settings_.mail_voice_calls;
    default:
      return settings_.mail_data_calls;
  }
}

bool notifier::save() {
  const std::time_t now = std::time(nullptr);
  const std::vector<std::uint64_t>& present = sorted_present();
  state_.forget_if([&](const marked_call& call) {
    return !std::binary_search(present.begin(), present.end(), call.hash) &&
           may_forget(state_.identity(call), call.file_time, now);
  });
  // A call gone from disk is not tried again.
  std::erase_if(state_.attempts, [&](const auto& entry) {
    return !std::binary_search(present.begin(), present.end(), identity_hash(entry.first));
  });
  command_channel::forget(state_, present);
  try {
    save_notify_state(settings_.data_directory, state_);
  } catch (const io_error& failure) {
    save_error_ = failure.error_number();
    const std::string line = "Cant save the state file " + settings_.data_directory +
                             std::string(notify_state_name) + " (" + failure_text(failure) + ")" +
                             "; no new-message mail is handed over until it can be saved";
    // The activity log may be on the same full or read-only disk: the journal keeps stderr.
    std::fprintf(stderr, "amw_notify: %s\n", line.c_str());
    log_.write("Error - " + line + " !");
    return false;
  }
  state_.files_changed = false;
  return true;
}

void notifier::back_off() {
  backoff_ = backoff_.count() == 0 ? first_backoff : std::min(backoff_ * 2, longest_backoff);
  retry_at_ = std::chrono::steady_clock::now() + backoff_;
}

void notifier::remember(const new_call& call, call_mark mark) {
  state_.mark(call.identity, mark, call.file.signature.seconds);
  if (may_cache(call.file.signature)) state_.files.insert_or_assign(call.index_name, call.file);
}

bool notifier::rate_allows(steady_time now) {
  // By the wall clock, which a restart keeps; a moment more than the window ahead of it is from
  // before the clock was set back and counts no more.
  const std::time_t wall = std::time(nullptr);
  std::vector<std::time_t>& recent = state_.recent_mails;
  std::erase_if(recent, [&](std::time_t moment) {
    return moment <= wall - rate_window || moment > wall + rate_window;
  });
  if (recent.size() < mails_a_minute) return true;
  const std::time_t oldest = *std::min_element(recent.begin(), recent.end());
  rate_free_at_ = now + std::chrono::seconds(oldest + rate_window - wall);
  return false;
}

const std::vector<std::uint64_t>& notifier::sorted_present() const {
  if (!present_sorted_) std::sort(present_.begin(), present_.end());
  present_sorted_ = true;
  return present_;
}

bool notifier::keeps_judgement(const std::string& identity) const {
  return state_.knows(identity) ||
         std::binary_search(sorted_present().begin(), sorted_present().end(),
                            identity_hash(identity));
}

notifier::outcome notifier::check() {
  const outcome result = check_calls();
  plan_backlog();
  if (result == outcome::stopped) return result;
  plan_first_transcripts();
  // A --once run cannot remove anything (a transcript goes when its call is missing at two
  // sweeps, minutes apart), so only the service sweeps.
  if (pace_ == pace::watching && transcripts_.sweep_due()) transcripts_.sweep(sorted_present());
  if (pace_ == pace::watching) transcripts_.start_next(judge_);
  return result;
}

void notifier::transcribe_backlog() { static_cast<void>(transcripts_.run_now(judge_, true)); }

void notifier::take_for_transcript(const new_call& call) {
  if (!transcripts_.enabled() || kind_of(call.record) != call_kind::voice_record) return;
  if (transcribable(judge_.find(call.identity)))
    transcripts_.take_new(call.identity, call.file.signature.seconds);
}

void notifier::plan_first_transcripts() {
  if (!transcripts_.enabled() || !transcripts_.first_run() || first_run_) return;
  const std::vector<std::string> calls = recordings_on_disk_oldest_first(false);
  // Judged now where they are not yet, a bounded number of them, newest first.
  constexpr std::ptrdiff_t most_looked_at = 2 * transcriber::first_run_messages;
  std::vector<std::string> messages;
  for (auto call = calls.rbegin(); call != calls.rend() && call - calls.rbegin() < most_looked_at &&
                                   messages.size() < transcriber::first_run_messages;
       ++call) {
    std::optional<stored_judgement> judged = judge_.judgement_of(
        *call, [this](const std::string& other) { return keeps_judgement(other); });
    if (judged && transcribable(&*judged)) messages.push_back(*call);
  }
  transcripts_.take_first_run(messages);
}

std::vector<std::string> notifier::recordings_on_disk_oldest_first(bool unjudged_only) const {
  // Each call dated once: a date is a mktime and a localtime, each of which looks at
  // /etc/localtime, so dating in the sort's comparisons cost some 70,000 stats a check.
  std::vector<std::pair<std::time_t, std::string>> dated;
  for (const marked_call& call : state_.marked()) {
    // Mostly told from the escaped identity alone: written alike in both files, or no recording.
    if (!call.may_have_recording ||
        (unjudged_only && judge_.judged_as_escaped(state_.escaped_identity(call))))
      continue;
    std::string identity = state_.identity(call);
    if (identity_part_of(identity, identity_part::recording_size).empty() ||
        (unjudged_only && judge_.find(identity)) ||
        !std::binary_search(sorted_present().begin(), sorted_present().end(),
                            identity_hash(identity)))
      continue;
    const std::time_t moment =
        latest_moment(call.file_time, identity_part_of(identity, identity_part::date),
                      identity_part_of(identity, identity_part::time));
    dated.emplace_back(moment, std::move(identity));
  }
  std::stable_sort(dated.begin(), dated.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> identities;
  identities.reserve(dated.size());
  for (auto& [moment, identity] : dated) identities.push_back(std::move(identity));
  return identities;
}

// The recordings of the calls dealt with that are on disk and not judged, newest last.
void notifier::plan_backlog() { judge_.plan_backlog(recordings_on_disk_oldest_first(true)); }

bool notifier::backlog_due_now() const {
  auto due = judge_.backlog_due();
  return due && *due <= std::chrono::steady_clock::now();
}

void notifier::judge_backlog() {
  judge_.judge_next([this](const std::string& identity) { return keeps_judgement(identity); });
}

// Judges a new call's recording, once, before anything tells it: a recording without a message
// is told only when the owner asked for those too.
bool notifier::tells_recording(const new_call& call) {
  if (kind_of(call.record) != call_kind::voice_record) return true;
  std::optional<stored_judgement> judged = judge_.judgement_of(
      call.identity, [this](const std::string& identity) { return keeps_judgement(identity); });
  return settings_.mail_no_message || !judged || judged->label != recording_label::no_message;
}

notifier::outcome notifier::check_calls() {
  rate_free_at_.reset();
  // A backoff that has run out allows the next try; its length stays for the doubling.
  if (retry_at_ && std::chrono::steady_clock::now() >= *retry_at_) retry_at_.reset();
  std::vector<new_call> calls = watch_.scan(state_, present_);
  present_sorted_ = false;
  if (first_run_) return mark_first_run(calls);
  const std::time_t now = std::time(nullptr);
  std::vector<const new_call*> to_mail;
  size_t too_old = 0;
  bool changed = false;
  for (const new_call& call : calls) {
    const bool old = too_old_when_seen(call, now);
    if (old) ++too_old;
    if (take_new_call(call, old, to_mail)) changed = true;
  }
  if (too_old != 0)
    log_.write(std::to_string(too_old) +
               " calls older than 7 days when first seen marked as seen, not mailed.");
  if ((changed || state_.files_changed) && !save()) {
    back_off();
    return outcome::state_not_saved;
  }
  return mail_and_commands(to_mail);
}

// The first run marks every call there, so it waits until those being written settle: marked
// later, they would be taken for new calls.
notifier::outcome notifier::mark_first_run(const std::vector<new_call>& calls) {
  if (watch_.next_settling()) return outcome::done;
  for (const new_call& call : calls) remember(call, call_mark::seen);
  if (!save()) return outcome::state_not_saved;
  first_run_ = false;
  log_.write("First run: " + std::to_string(calls.size()) +
             " calls already there marked as seen, none mailed.");
  return outcome::done;
}

bool notifier::take_new_call(const new_call& call, bool too_old,
                             std::vector<const new_call*>& to_mail) {
  if (too_old || !wanted(call.record)) {
    remember(call, call_mark::seen);
    return true;
  }
  if (!tells_recording(call)) {
    remember(call, call_mark::seen);
    log_.write("Call " + call.record.call_number +
               " holds no message: marked as seen, not mailed.");
    return true;
  }
  // Its waiting file is saved before the call can be marked.
  take_for_transcript(call);
  // Taken for the command before the mail can mark it: saved with the mail's attempt.
  const bool taken = commands_.take(state_, call);
  if (!settings_.mail_to.empty()) {
    to_mail.push_back(&call);
    return taken;
  }
  remember(call, call_mark::seen);  // no mail: the command alone tells it
  return true;
}

notifier::outcome notifier::mail_and_commands(const std::vector<const new_call*>& to_mail) {
  // --once transcribes the new messages before their mail, each run bounded by its limit.
  if (pace_ == pace::once && !transcripts_.run_now(judge_, false)) return outcome::stopped;
  const outcome mailed = mail(to_mail);
  if (mailed == outcome::stopped || mailed == outcome::state_not_saved || !commands_.enabled())
    return mailed;
  const transcript_source transcripts{
      [this](const std::string& identity) { return transcripts_.holds(identity); },
      [this](const std::string& identity) { return transcripts_.text_of(identity); }};
  switch (commands_.run_due(state_, judge_, transcripts, pace_ == pace::once,
                            [this] { return save(); })) {
    case command_channel::ran::stopped:
      return outcome::stopped;
    case command_channel::ran::not_saved:
      back_off();
      return outcome::state_not_saved;
    case command_channel::ran::failed:
      return outcome::handover_failed;
    case command_channel::ran::done:
      break;
  }
  return mailed;
}

notifier::outcome notifier::mail(const std::vector<const new_call*>& to_mail) {
  bool failed = false;
  for (const new_call* call : to_mail) {
    steady_time moment = std::chrono::steady_clock::now();
    if (pace_ == pace::watching && retry_at_ && moment < *retry_at_) break;
    if (transcripts_.holds(call->identity)) continue;  // its transcript, for a while yet
    // A call in its own backoff waits; the others go on.
    if (auto own = call_retry_at_.find(call->identity);
        pace_ == pace::watching && own != call_retry_at_.end() && moment < own->second)
      continue;
    std::optional<stored_judgement> judged;
    if (const stored_judgement* kept = judge_.find(call->identity)) judged = *kept;
    if (!rate_allows(moment)) break;
    switch (send(*call, judged)) {
      case sent::yes:
        break;
      case sent::no:
        failed = true;
        break;
      case sent::all_wait:
        return outcome::handover_failed;
      case sent::not_saved:
        back_off();
        return outcome::state_not_saved;
      case sent::stopped:
        return outcome::stopped;
    }
  }
  return failed ? outcome::handover_failed : outcome::done;
}

mail_attachment notifier::attachment_of(const call_record& record, const mail_attempt& attempt,
                                        sent& stopped) {
  const std::string& directory = settings_.data_directory;
  const std::string& number = record.call_number;
  if (settings_.attach == attachment_form::none || kind_of(record) != call_kind::voice_record)
    return {};
  if (attempt.without_recording) {
    std::string where = settings_.link.empty() ? "in the calls list" : "at " + settings_.link;
    return {
        "", "", "",
        "The mail with the recording was refused (" + attempt.refusal + "): listen " + where + "."};
  }
  mail_attachment attachment = {call_file_name(directory, number, ".WAV"), "audio/wav", ".wav", ""};
  if (settings_.attach == attachment_form::mp3) {
    command_streams streams{.watch_output = false, .hangup_stops = false};
    mp3_made made = make_mp3_file(log_, settings_.mp3_encoder, directory, number, streams);
    if (made == mp3_made::stopped) stopped = sent::stopped;
    if (made == mp3_made::ready)
      attachment = {call_file_name(directory, number, ".MP3"), "audio/mpeg", ".mp3", ""};
    else
      attachment.note = "The MP3 file could not be made: the recording is attached as WAV.";
  }
  struct stat info;
  if (::lstat(attachment.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return {"", "", "", "The recording is missing."};
  if (static_cast<std::uint64_t>(info.st_size) > settings_.max_attachment_bytes)
    return {"", "", "",
            "The recording (" + size_text(info.st_size) +
                ") is larger than notify_max_attachment= allows (" +
                std::to_string(settings_.max_attachment_bytes / 1024) +
                " KiB) and is not attached: listen to it in the calls list."};
  return attachment;
}

void notifier::give_up(const std::string& identity, const std::string& number,
                       const std::string& reason, std::time_t now) {
  state_.attempts.erase(identity);
  call_retry_at_.erase(identity);
  state_.mark(identity, call_mark::unsent, now);  // kept at least as long as by its file
  state_.failing = handover_failure{now, "call " + number + " not mailed: " + reason};
  log_.write("Error - New-message mail for call " + number + " not mailed: " + reason + " !");
}

notifier::sent notifier::send(const new_call& call, const std::optional<stored_judgement>& judged) {
  std::optional<call_record> current = record_unchanged(call);
  if (!current) return sent::yes;  // deleted or moved meanwhile: not mailed
  const call_record& record = *current;
  const std::string& number = record.call_number;

  std::time_t now = std::time(nullptr);
  mail_attempt& attempt = state_.attempts[call.identity];
  if (attempt.attempts++ == 0) attempt.first_try = now;
  sent stopped = sent::yes;
  const mail_attachment attachment = attachment_of(record, attempt, stopped);
  if (stopped == sent::stopped) return sent::stopped;

  const std::string message_id = call_message_id(settings_, call.identity, number);
  // Handed over only once this attempt is on disk: a state that cannot be saved would send
  // the same mail at every run.
  if (!save()) return sent::not_saved;
  const handover_result result =
      write_and_hand_over(call, record, judged, message_id, attachment, now);
  now = std::time(nullptr);
  if (result.stopped) {
    log_.write("Error - New-message mail for call " + number + " stopped: " + result.reason);
    return sent::stopped;
  }
  if (result.delivered) return book_delivered(call, number, message_id, now);
  return book_failed_handover(call, judged, number, !attachment.path.empty(), result, now);
}

std::optional<call_record> notifier::record_unchanged(const new_call& call) const {
  const std::string& directory = settings_.data_directory;
  std::optional<call_record> current = read_call_record(directory + call.index_name);
  if (!current || call_identity(*current, call.index_name, recording_size(directory, *current)) !=
                      call.identity)
    return std::nullopt;
  return current;
}

handover_result notifier::write_and_hand_over(const new_call& call, const call_record& record,
                                              const std::optional<stored_judgement>& judged,
                                              const std::string& message_id,
                                              const mail_attachment& attachment, std::time_t now) {
  unique_fd mail = new_mail_file();
  handover_result result;
  if (!mail || !write_call_mail(mail.get(), settings_, record, call.identity, judged,
                                transcripts_.text_of(call.identity), message_id, attachment, now))
    result.reason = std::string("cannot write the mail: ") + std::strerror(errno);
  else
    result = hand_over(settings_.sendmail, settings_.mail_to, mail.get());
  return result;
}

notifier::sent notifier::book_delivered(const new_call& call, const std::string& number,
                                        const std::string& message_id, std::time_t now) {
  state_.attempts.erase(call.identity);
  call_retry_at_.erase(call.identity);
  remember(call, call_mark::sent);
  bool was_failing = state_.failing.has_value();
  state_.failing.reset();
  state_.last_accepted = now;
  state_.recent_mails.push_back(now);
  backoff_ = std::chrono::seconds(0);
  retry_at_.reset();
  log_.write("New-message mail for call " + number + " handed to sendmail: " + message_id);
  if (was_failing) log_.write("New-message mail works again.");
  give_up_refused(now);
  return save() ? sent::yes : sent::not_saved;
}

notifier::sent notifier::book_failed_handover(const new_call& call,
                                              const std::optional<stored_judgement>& judged,
                                              const std::string& number, bool with_recording,
                                              const handover_result& result, std::time_t now) {
  std::string answer = result.answer.substr(0, result.answer.find('\n'));
  log_.write("Error - New-message mail for call " + number + " not handed over: " + result.reason +
             (answer.empty() ? "" : " (" + answer + ")") + " !");
  if (!state_.failing) state_.failing = handover_failure{now, {}};
  state_.failing->reason = result.reason;
  mail_attempt& attempt = state_.attempts[call.identity];
  switch (result.verdict) {
    case handover_verdict::settings:
      // Every mail would fail alike: all wait, nothing is marked.
      state_.failing->reason = "check the mail settings: " + result.reason;
      static_cast<void>(save());
      back_off();
      return sent::all_wait;
    case handover_verdict::refused:
      if (with_recording) {
        attempt.without_recording = true;
        attempt.refusal = result.reason;
        log_.write("New-message mail for call " + number + " sent again without the recording.");
        return send(call, judged);
      }
      attempt.refused_at = now;
      if (state_.last_accepted != 0 && now - state_.last_accepted <= refused_for_good_after)
        return give_up_and_save(call.identity, number,
                                result.reason + ", refused with and without its recording", now);
      break;
    default:
      break;
  }
  return retry_later(call.identity, number, attempt, result.reason, now);
}

notifier::sent notifier::retry_later(const std::string& identity, const std::string& number,
                                     const mail_attempt& attempt, const std::string& reason,
                                     std::time_t now) {
  if (now - attempt.first_try >= too_old_to_mail)
    return give_up_and_save(identity, number, reason + " for 7 days", now);
  // Not saved: the next attempt's save is tried first anyway.
  static_cast<void>(save());
  auto backoff =
      std::min(first_backoff * (1 << std::min(attempt.attempts - 1, 6)), longest_backoff);
  call_retry_at_[identity] = std::chrono::steady_clock::now() + backoff;
  log_.write("New-message mail for call " + number + ": next try in " +
             std::to_string(backoff.count() / 60) + " min.");
  return sent::no;
}

notifier::sent notifier::give_up_and_save(const std::string& identity, const std::string& number,
                                          const std::string& reason, std::time_t now) {
  give_up(identity, number, reason, now);
  return save() ? sent::no : sent::not_saved;
}

// A call whose mail was refused with and without its recording is given up once another
// call's mail is accepted within the hour: the refusal is the mail's, not the server's.
void notifier::give_up_refused(std::time_t now) {
  std::vector<std::pair<std::string, std::string>> refused;
  for (const auto& [identity, attempt] : state_.attempts)
    if (attempt.refused_at != 0 && now - attempt.refused_at <= refused_for_good_after)
      refused.emplace_back(identity, attempt.refusal);
  for (const auto& [identity, reason] : refused)
    give_up(identity, identity.substr(0, identity.find('\x1f')),
            reason + ", refused with and without its recording", now);
}

std::optional<steady_time> notifier::next_due() const {
  std::optional<steady_time> due = watch_.next_settling();
  for (const std::optional<steady_time>& other : {retry_at_, rate_free_at_, judge_.backlog_due()})
    if (other && (!due || *other < *due)) due = other;
  for (const auto& [identity, moment] : call_retry_at_)
    if (!due || moment < *due) due = moment;
  for (const std::optional<steady_time>& other : {commands_.next_due(), transcripts_.hold_due()})
    if (other && (!due || *other < *due)) due = other;
  return due;
}

}  // namespace amw

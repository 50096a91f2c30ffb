// command_channel.cpp: the values of a call, the clean environment, and each run's verdict.
#include "notify/command_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "machine/call_identity.h"
#include "notify/call_mail.h"
#include "notify/mail_text.h"
#include "platform/environment.h"
#include "platform/shell.h"
#include "platform/unique_fd.h"
#include "store/file_helpers.h"

namespace amw {

namespace {

// Runs the configured program for each taken call and books how the run ended in the notify_state.
// take() enters a call in state.commands; run_due() picks the due ones, reads each record again,
// builds its values and passes them to run_one(), which calls save before the program starts and
// again once its end is booked. Run and failure counts are part of that state, while the backoff
// moments in retry_at_ are held in memory only, so a new command_channel finds each unfinished
// call due at once, unless its transcript is awaited.
constexpr int exit_try_again = 75;  // EX_TEMPFAIL
constexpr int most_failures = 3;    // the first run and two more
constexpr std::time_t longest_trying = 7 * 24 * 60 * 60;
constexpr std::chrono::seconds first_backoff{60};
constexpr std::chrono::seconds longest_backoff{3600};

// Builds the first word with empty values, so a placeholder in it adds nothing; front() needs a
// command that is not empty, which enabled() tests. Without a slash rfind gives npos, and npos + 1
// wraps to 0, so the whole word is kept.
std::string program_name(const notify_settings& settings) {
  std::string first = command_words({settings.command.front()}, {}).front();
  return first.substr(first.rfind('/') + 1);
}

// Why a run did not end with exit 0, as the log and the failure line say it.
std::string reason_of(const command_result& result, std::chrono::seconds limit) {
  switch (result.how) {
    case command_result::end::exited:
      return "exit status " + std::to_string(result.exit_code);
    case command_result::end::timed_out:
      return "still running after " + std::to_string(limit.count()) +
             " s (notify_command_timeout=), ended";
    case command_result::end::not_started:
      return std::string("cannot start it: ") + std::strerror(result.error_number);
    default:
      return "ended by a signal";
  }
}

// runs counts the run just ended and is at least 1: run 1 gives 60 s, run 2 gives 120 s, run 6
// gives 1920 s, and run 7 gives 3840 s, cut to 3600 s. The exponent stops at 6, so a call tried
// for days cannot overflow the shift.
std::chrono::seconds backoff_after(int runs) {
  return std::min(first_backoff * (1 << std::min(runs - 1, 6)), longest_backoff);
}

}  // namespace

command_values command_values_of(const call_record& record, const notify_settings& settings,
                                 const std::optional<stored_judgement>& judged,
                                 std::string_view transcript) {
  const code_page& page = *settings.machine_code_page;
  command_values values;
  // The order must be that of the fields in placeholder_values: caller, number, date, time,
  // subject, link. All are strings, so a swapped pair would still compile.
  values.shown = {caller_text(record, page),
                  utf8_of_machine_text(record.call_number, page),
                  utf8_of_machine_text(record.call_date, page),
                  utf8_of_machine_text(record.call_time, page),
                  subject_of(record, judged, page),
                  utf8_of_machine_text(settings.link, code_page_437)};
  if (record.has_recording()) values.seconds = utf8_of_machine_text(record.rec_time, page);
  values.target = utf8_of_machine_text(record.target, page);
  if (kind_of(record) == call_kind::voice_record) {
    std::string wav = call_file_name(settings.data_directory, record.call_number, ".WAV");
    struct stat info;
    // A missing file, or a path that is not a regular file, leaves the recording empty, so the
    // program gets no path it could not open as a file.
    if (::stat(wav.c_str(), &info) == 0 && S_ISREG(info.st_mode)) values.recording = wav;
  }
  // Without a judgement the flag stays false, so a recording nobody has judged is told as one that
  // may hold a message.
  values.no_message = judged && judged->label == recording_label::no_message;
  values.transcript = transcript;
  return values;
}

std::vector<std::string> service_environment() {
  std::vector<std::string> entries;
  // A variable that is set but empty gets the fallback too, just like one that is not set.
  auto ours = [&](std::string_view name, std::string_view fallback) {
    std::optional<std::string> value = environment_value(name);
    entries.push_back(std::string(name) + "=" +
                      (value && !value->empty() ? *value : std::string(fallback)));
  };
  ours("PATH", "/usr/local/bin:/usr/bin:/bin");
  ours("HOME", "/");
  ours("LANG", "C.UTF-8");
  return entries;
}

std::vector<std::string> command_environment(const command_values& values) {
  std::vector<std::string> entries = service_environment();
  // The link is the configuration's text: a control byte in it is a space like in the rest.
  const placeholder_values& shown = values.shown;
  const std::pair<std::string_view, const std::string*> named[] = {
      {"AMW_CALLER", &shown.caller},
      {"AMW_NUMBER", &shown.number},
      {"AMW_DATE", &shown.date},
      {"AMW_TIME", &shown.time},
      {"AMW_SECONDS", &values.seconds},
      {"AMW_TARGET", &values.target},
      {"AMW_SUBJECT", &shown.subject},
      {"AMW_LINK", &shown.link},
      {"AMW_RECORDING", &values.recording},
      {"AMW_TRANSCRIPT", &values.transcript}};
  for (const auto& [name, value] : named) {
    std::string entry = std::string(name) + "=" + *value;
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there, and
    // the two bytes of "ü" would each turn into a space. Line breaks of a transcript become spaces
    // here.
    for (char& c : entry)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    entries.push_back(std::move(entry));
  }
  entries.push_back(values.no_message ? "AMW_NO_MESSAGE=1" : "AMW_NO_MESSAGE=0");
  return entries;
}

bool command_channel::take(notify_state& state, const new_call& call) const {
  // Done entries count as taken as well, so a finished call is not run again while its entry is
  // kept.
  if (!enabled() || state.commands.contains(call.identity)) return false;
  state.commands[call.identity].index_name = call.index_name;
  return true;
}

void command_channel::forget(notify_state& state, const std::vector<std::uint64_t>& present) {
  // binary_search needs present in ascending order. A done entry is kept until state.knows() its
  // identity, because take() looks at state.commands alone and would accept the call again once
  // the entry is gone.
  std::erase_if(state.commands, [&](const auto& entry) {
    const auto& [identity, attempt] = entry;
    return !std::binary_search(present.begin(), present.end(), identity_hash(identity)) ||
           (attempt.done && state.knows(identity));
  });
}

command_channel::ran command_channel::run_due(notify_state& state,
                                              const recording_judge& judgements,
                                              const transcript_source& transcripts,
                                              bool ignore_backoff,
                                              const std::function<bool()>& save) {
  bool failed = false;
  // due_calls() returns copies of the identities, so erasing an entry inside the loop does not
  // disturb the iteration.
  for (const std::string& identity : due_calls(state, transcripts, ignore_backoff)) {
    auto found = state.commands.find(identity);
    if (found == state.commands.end()) continue;
    std::optional<stored_judgement> judged;
    if (const stored_judgement* kept = judgements.find(identity)) judged = *kept;
    std::optional<call_record> current = current_record(identity, found->second.index_name);
    if (!current) {
      // Deleted or moved meanwhile: not told.
      state.commands.erase(identity);
      retry_at_.erase(identity);
      continue;
    }
    const command_values values =
        command_values_of(*current, settings_, judged, transcripts.text_of(identity));
    // A failed run does not hold up the calls after it. A state that cannot be saved ends the
    // round, since no run may start uncounted, and so does a stop.
    switch (run_one(state, identity, found->second, values, save)) {
      case ran::done:
        break;
      case ran::failed:
        failed = true;
        break;
      case ran::not_saved:
        return ran::not_saved;
      case ran::stopped:
        return ran::stopped;
    }
  }
  return failed ? ran::failed : ran::done;
}

std::vector<std::string> command_channel::due_calls(const notify_state& state,
                                                    const transcript_source& transcripts,
                                                    bool ignore_backoff) const {
  std::vector<std::string> due;
  const steady_time now = std::chrono::steady_clock::now();
  for (const auto& [identity, attempt] : state.commands) {
    // ignore_backoff does not lift these two tests: a done call and one whose transcript is
    // awaited are left out either way.
    if (attempt.done || transcripts.holds(identity)) continue;
    auto own = retry_at_.find(identity);
    if (!ignore_backoff && own != retry_at_.end() && now < own->second) continue;
    due.push_back(identity);
  }
  std::sort(due.begin(), due.end(), [&](const std::string& a, const std::string& b) {
    return state.commands.at(a).index_name < state.commands.at(b).index_name;
  });
  return due;
}

std::optional<call_record> command_channel::current_record(const std::string& identity,
                                                           const std::string& index_name) const {
  // Read again just before the run.
  const std::string& directory = settings_.data_directory;
  std::optional<call_record> current = read_call_record(directory + index_name);
  // The identity is worked out anew from the record, the index name and the recording's size. If
  // the index file now holds another call, the two differ and run_due() drops the entry instead of
  // telling the wrong call.
  if (!current ||
      call_identity(*current, index_name, recording_size(directory, *current)) != identity)
    return std::nullopt;
  return current;
}

command_channel::ran command_channel::run_one(notify_state& state, const std::string& identity,
                                              command_attempt& attempt,
                                              const command_values& values,
                                              const std::function<bool()>& save) {
  const std::string number = values.shown.number.empty() ? attempt.index_name : values.shown.number;
  std::time_t now = std::time(nullptr);
  // first_try is set by the first run alone, so the 7 days are measured from there and not from
  // the latest try.
  if (attempt.runs++ == 0) attempt.first_try = now;
  // Counted on disk before it starts: a kill while it runs makes it run once more at most.
  if (!save()) {
    // Nothing was started, so the count goes back; at 0 again, the next try also sets first_try
    // anew.
    --attempt.runs;
    return ran::not_saved;
  }
  const command_result result = run_command(values);
  now = std::time(nullptr);
  const std::string name = program_name(settings_);
  // A stopped run is neither done nor a failure: no retry moment is set, but the run saved before
  // the start stays counted.
  if (result.how == command_result::end::stopped) {
    log_.write("Error - Command " + name + " for call " + number + " stopped !");
    return ran::stopped;
  }
  if (result.how == command_result::end::exited && result.exit_code == 0) {
    attempt.done = true;
    retry_at_.erase(identity);
    log_.write("Command " + name + " for call " + number + " done.");
    // Clears the failure line only if its reason begins as book_failed_run() writes it; a reason
    // with another beginning stays.
    if (state.failing && state.failing->reason.starts_with("notify_command")) state.failing.reset();
    return save() ? ran::done : ran::not_saved;
  }
  book_failed_run(state, identity, attempt, number, result, now);
  return save() ? ran::failed : ran::not_saved;
}

command_result command_channel::run_command(const command_values& values) const {
  program_start program{command_words(settings_.command, values.shown), command_environment(values),
                        settings_.command_time_limit};
  // A program that reads its input meets the end of file at once instead of waiting. The
  // descriptor must stay open until run_program() returns.
  unique_fd nothing = open_file("/dev/null", O_RDONLY);
  command_streams streams{.input = nothing.get(),
                          .output = STDERR_FILENO,
                          .watch_output = false,
                          .hangup_stops = false};
  return run_program(program, streams);
}

void command_channel::book_failed_run(notify_state& state, const std::string& identity,
                                      command_attempt& attempt, const std::string& number,
                                      const command_result& result, std::time_t now) {
  const std::string name = program_name(settings_);
  const std::string reason = reason_of(result, settings_.command_time_limit);
  const bool try_again =
      result.how == command_result::end::exited && result.exit_code == exit_try_again;
  // Exit 75 leaves failures alone, so only the 7 days can end a call that keeps giving it. With
  // exits 1, 75, 1, 1 the failures go 1, 1, 2, 3: the waits are 1, 2 and 4 minutes, and the fourth
  // run is the last.
  if (!try_again) ++attempt.failures;
  log_.write("Error - Command " + name + " for call " + number + " failed: " + reason + " !");
  if (attempt.failures >= most_failures || now - attempt.first_try >= longest_trying) {
    attempt.done = true;
    retry_at_.erase(identity);
    const std::string why =
        attempt.failures >= most_failures ? reason + ", 3 times" : reason + " for 7 days";
    state.failing =
        handover_failure{now, "notify_command " + name + ": call " + number + " not sent: " + why};
    log_.write("Error - Command " + name + " for call " + number + " not sent: " + why + " !");
    return;
  }
  const std::chrono::seconds backoff = backoff_after(attempt.runs);
  // The wait uses the steady clock, so setting the system time does not move it; first_try is
  // wall-clock time because it is kept in the state.
  retry_at_[identity] = std::chrono::steady_clock::now() + backoff;
  log_.write("Command " + name + " for call " + number + ": next try in " +
             std::to_string(backoff.count() / 60) + " min.");
}

// Gives the earliest moment, even one already past, or nothing when no call has a backoff. Calls
// that have not run yet have no entry and do not show here.
std::optional<steady_time> command_channel::next_due() const {
  std::optional<steady_time> due;
  for (const auto& [identity, moment] : retry_at_)
    if (!due || moment < *due) due = moment;
  return due;
}

}  // namespace amw

// command_channel.h: notify_command=, run for each call that is mailed, beside the mail.
//
// The command runs without a shell (command_line.h), in a process group of its own, with a
// clean environment: PATH, HOME and LANG as ours, and the call's values as AMW_CALLER,
// AMW_NUMBER, AMW_DATE, AMW_TIME, AMW_SECONDS, AMW_TARGET, AMW_SUBJECT, AMW_LINK,
// AMW_RECORDING (the WAV's path, empty without one), AMW_NO_MESSAGE and AMW_TRANSCRIPT (the
// message's transcript, empty without one), each in UTF-8 as the mail has it. Like the mail,
// the command of a message waits for its transcript at most transcribe_timeout=. Exit 0 is done; 75
// is tried again with the mail's backoff (1 min doubling to 1 h, for 7 days); any other end (an
// exit status, a signal, the time limit, a program that cannot start) is tried twice more, then the
// call is "not sent" with the reason on the calls list's failure line. Each call is done once: its
// run is counted in the state before it starts, so a kill while it runs makes at most that run go
// twice.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "machine/notify_state.h"
#include "notify/command_line.h"
#include "notify/new_calls.h"
#include "notify/notify_settings.h"
#include "notify/recording_judge.h"
#include "platform/shell.h"
#include "store/activity_log.h"

namespace amw {

// The AMW_* entries ("NAME=value") of a call, in UTF-8, each control byte a space.
struct command_values {
  placeholder_values shown;
  std::string seconds, target, recording, transcript;
  bool no_message = false;
};
// A recording judged to hold no message has AMW_NO_MESSAGE=1 and the mail's "No message" subject.
[[nodiscard]] command_values command_values_of(const call_record& record,
                                               const notify_settings& settings,
                                               const std::optional<stored_judgement>& judged,
                                               std::string_view transcript);

// What every program we run gets, and nothing more: PATH, HOME and LANG, ours or a default.
[[nodiscard]] std::vector<std::string> service_environment();

// The whole environment of a run: the service's and the values.
[[nodiscard]] std::vector<std::string> command_environment(const command_values& values);

// What the channel asks of the transcription: whether a call's run waits for its transcript,
// and the transcript's text (empty without one).
struct transcript_source {
  std::function<bool(const std::string& identity)> holds;
  std::function<std::string(const std::string& identity)> text_of;
};

class command_channel {
 public:
  command_channel(const notify_settings& settings, activity_log& log)
      : settings_(settings), log_(log) {}

  bool enabled() const { return !settings_.command.empty(); }

  // Takes a call that is to be told for the command too, unless it was taken before; true
  // when the state changed and needs saving before the call is marked.
  bool take(notify_state& state, const new_call& call) const;

  enum class ran { done, failed, not_saved, stopped };
  // Runs the command for each call taken that is due (all of them when ignore_backoff), with
  // what its recording was judged to hold; save keeps the state and says whether it could.
  // A call whose transcript is awaited waits.
  [[nodiscard]] ran run_due(notify_state& state, const recording_judge& judgements,
                            const transcript_source& transcripts, bool ignore_backoff,
                            const std::function<bool()>& save);

  // When a call that waits in its backoff is due.
  std::optional<steady_time> next_due() const;

  // Drops the calls no longer on disk (present: the sorted hashes of those on disk), and the
  // done ones the mail's marks know.
  static void forget(notify_state& state, const std::vector<std::uint64_t>& present);

 private:
  // The call's record as it is on disk, when it is still the call of that identity.
  std::optional<call_record> current_record(const std::string& identity,
                                            const std::string& index_name) const;
  // The calls taken that are due, in the order of their index files' names.
  [[nodiscard]] std::vector<std::string> due_calls(const notify_state& state,
                                                   const transcript_source& transcripts,
                                                   bool ignore_backoff) const;
  // One run for a call: counted and saved before it starts, then booked.
  ran run_one(notify_state& state, const std::string& identity, command_attempt& attempt,
              const command_values& values, const std::function<bool()>& save);
  // The command started with the call's values and waited for.
  [[nodiscard]] command_result run_command(const command_values& values) const;
  // Books a run that did not end with exit 0: the call is tried again later or, after the
  // third failure or 7 days, not sent. The caller saves the state.
  void book_failed_run(notify_state& state, const std::string& identity, command_attempt& attempt,
                       const std::string& number, const command_result& result, std::time_t now);

  const notify_settings& settings_;
  activity_log& log_;
  std::unordered_map<std::string, steady_time> retry_at_;
};

}  // namespace amw

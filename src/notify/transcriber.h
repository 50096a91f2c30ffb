// transcriber.h: transcribe_command= run for each message, one at a time, beside the watch.
//
// A message's transcript is made by the owner's command, given only the span in which the
// judgement found speech (speech_span.h) as a private WAV file, niced (19), in a process group
// of its own that is ended after transcribe_timeout=. While it runs the service goes on: its
// output is read between the other work of the watch (poll), so a mail never waits behind a
// queue of transcriptions; a new message's mail and command wait for its transcript at most
// the time limit from the moment its call settled. A call taken gets a waiting file before its
// call is marked, so a kill loses nothing: the next start transcribes it. A run that fails or
// times out is logged with its reason and tried once more; then the call stays failed.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "machine/call_transcripts.h"
#include "notify/new_calls.h"
#include "notify/notify_settings.h"
#include "notify/recording_judge.h"
#include "store/activity_log.h"

namespace amw {

class transcriber {
 public:
  transcriber(const notify_settings& settings, activity_log& log);
  ~transcriber();  // a run in progress is ended
  transcriber(const transcriber&) = delete;
  transcriber& operator=(const transcriber&) = delete;

  [[nodiscard]] bool enabled() const { return !settings_.transcription.command.empty(); }

  // Takes up what an earlier run left: the calls still waiting (a kill, a stop) and those
  // failed once; a span file left behind is removed. Without the folder it is the first run.
  void load();
  [[nodiscard]] bool first_run() const { return first_run_; }

  // Takes a new message unless it has a transcript file: the waiting file is saved first
  // (io_error when it cannot be). Its mail and command wait until its run ends, at most the
  // time limit from settled (the wall clock's moment its index settled).
  void take_new(const std::string& identity, std::time_t settled);
  // The first run's messages, newest first; at most first_run_messages of them are taken.
  void take_first_run(const std::vector<std::string>& newest_first);
  static constexpr size_t first_run_messages = 20;

  // True while the call's mail and command wait for its transcript.
  [[nodiscard]] bool holds(const std::string& identity) const;
  // When the first of those waits ends.
  [[nodiscard]] std::optional<steady_time> hold_due() const;
  // The call's transcript; empty when there is none (yet).
  [[nodiscard]] std::string text_of(const std::string& identity) const;

  // The watch: the next run started when none runs (new messages first); the pipes to poll;
  // the run taken on after a wake (true when it ended); when it must be looked at again.
  void start_next(const recording_judge& judgements, bool older_too = true);
  [[nodiscard]] std::vector<int> descriptors() const;
  [[nodiscard]] bool advance();
  [[nodiscard]] std::optional<steady_time> run_due() const;
  // --once: the runs one after another, each bounded, the new messages' only unless older_too;
  // false when a stop signal came (the run then ended).
  [[nodiscard]] bool run_now(const recording_judge& judgements, bool older_too);
  // Ends the run in progress; its call stays waiting for the next start.
  void stop();

  // Removes the transcripts of calls gone for good: neither on disk (present: the sorted
  // hashes of the identities there) nor in the trashcan, at two sweeps in a row, at most every
  // sweep_interval.
  void sweep(const std::vector<std::uint64_t>& present,
             steady_time now = std::chrono::steady_clock::now());
  // True when the next sweep is due (at once, then every sweep_interval).
  [[nodiscard]] bool sweep_due(steady_time now = std::chrono::steady_clock::now()) const;
  static constexpr std::chrono::minutes sweep_interval{10};

 private:
  struct queued {
    std::string identity;
    int runs = 0;  // the failed runs before
  };
  struct running;
  [[nodiscard]] bool start(const queued& next, const recording_judge& judgements);
  [[nodiscard]] std::vector<std::string> run_words(const std::string& span_path) const;
  void queue(std::deque<queued>& line, queued entry);
  // The failed runs of a call in a line or in progress; nothing for one not taken.
  [[nodiscard]] std::optional<int> taken_runs(const std::string& identity) const;
  void finish();
  void failed(const queued& entry, const std::string& number, const std::string& reason);
  void made(const std::string& identity, const std::string& number, const std::string& output);

  const notify_settings& settings_;
  activity_log& log_;
  bool first_run_ = false;
  std::deque<queued> fresh_;  // new messages, in the order they came
  std::deque<queued> older_;  // left by an earlier run, the first run's, and the retries
  std::unordered_map<std::string, int> queued_;  // the identities in either line, their runs
  std::unordered_map<std::string, steady_time> awaited_;  // the calls whose mail waits
  std::unordered_set<std::string> released_;              // their wait is over: never held again
  std::unique_ptr<running> run_;
  std::unordered_set<std::string> gone_once_;
  std::optional<steady_time> next_sweep_;
};

}  // namespace amw

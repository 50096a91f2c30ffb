// recording_judge.h: each recording of the data directory judged once, its result kept.
//
// amw_notify judges a new call's recording before its mail, and every other recording on disk
// (those there at the first run, those too old to mail, those of calls not mailed) afterwards,
// newest first, one at a time at a bounded rate. A result is saved before anything is done with
// it, so a kill loses at most the judgement in progress; a recording judged is never read again
// while its result is kept. Results of calls the state has forgotten and that are gone from disk
// are dropped at the next save.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "machine/judged_recordings.h"
#include "store/activity_log.h"

namespace amw {

class recording_judge {
 public:
  recording_judge(const std::string& data_directory, activity_log& log)
      : directory_(data_directory), log_(log) {}

  // Reads the kept results; a damaged file is said in the log and judged anew.
  void load();

  // The kept result of the call, if any.
  [[nodiscard]] const stored_judgement* find(const std::string& identity) const;
  // True when a call known by its identity escaped as the state keeps it is judged; false may
  // also be a judgement kept under another escape of it, which find() tells.
  [[nodiscard]] bool judged_as_escaped(std::string_view escaped_identity) const;

  // The call's result: the kept one, or the recording judged now and its result saved, the
  // results for which keep is false dropped. Nothing for a call without a recording. A save that
  // fails throws io_error.
  std::optional<stored_judgement> judgement_of(const std::string& identity,
                                               const std::function<bool(const std::string&)>& keep);

  // The recordings still to judge, as identities, newest last; judged one at a time by
  // judge_next() at most every backlog_pause.
  void plan_backlog(std::vector<std::string> identities_oldest_first);
  [[nodiscard]] bool backlog_left() const { return !backlog_.empty(); }
  [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> backlog_due() const;
  // Judges the newest recording of the backlog whose call is still on disk as it was.
  void judge_next(const std::function<bool(const std::string&)>& keep);

  static constexpr std::chrono::milliseconds backlog_pause{250};

 private:
  std::string directory_;
  activity_log& log_;
  // The results as the file held them at the load, until the first one judged here; then all of
  // them by identity, which a save writes.
  judged_index read_;
  std::optional<judged_recordings> judged_;
  std::set<std::string> formats_told_;  // the unreadable formats already in the log
  std::vector<std::string> backlog_;
  std::chrono::steady_clock::time_point next_backlog_{};
};

// "no message (tone), 4 s": a result as the log and the mail's subject tell its length.
[[nodiscard]] std::int64_t length_seconds(const stored_judgement& judgement);

}  // namespace amw

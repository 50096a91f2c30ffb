// notifier.h: one check of the data directory: new calls marked or mailed, the state kept.
//
// Each new call is mailed once: it is marked sent in the state file only after sendmail
// exited 0, so nothing is lost when a hand-over fails or the program is killed, and at most the
// mail in flight goes twice. A mail is handed over only once the state with its attempt is
// saved: a state that cannot be saved sends nothing, rather than the same mail at every run. A
// failed hand-over is retried with backoff (1 min, doubling to 1 h) while watching, and at every
// --once run whatever the backoff; at most 20 mails go out a minute, counted with the state, so
// across restarts too. Calls older than 7 days when
// first seen (an outage, a restored backup) are marked without a mail. A call deleted before its
// mail went is not mailed.
//
// Failures in notify: what a check ended with is its result (outcome, sent, bool); an
// io_error from below ends the check, not the service: the watch logs it and checks again
// after a pause. Outside a watched check (the start, a --once run) a failure ends the
// program with its reason on standard error and a non-zero exit status.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "machine/notify_state.h"
#include "notify/call_mail.h"
#include "notify/command_channel.h"
#include "notify/mail_handover.h"
#include "notify/new_calls.h"
#include "notify/notify_settings.h"
#include "notify/recording_judge.h"
#include "notify/transcriber.h"
#include "store/activity_log.h"

namespace amw {

class notifier {
 public:
  enum class pace { watching, once };

  notifier(const notify_settings& settings, activity_log& log, pace how);

  // Reads the state file (or its last good copy) and says in the log where it came from.
  void load_state();

  // What a check ended with. state_not_saved: nothing more was handed over, since a mail goes
  // only once its attempt is saved; the save is tried again at the backoff.
  enum class outcome { done, handover_failed, state_not_saved, stopped };

  // Scans the data directory, judges the recording of each new call, marks or mails the call,
  // and keeps the state; then plans the judging of the recordings on disk not judged yet.
  [[nodiscard]] outcome check();

  // The recordings not judged yet, judged one at a time between checks at a bounded rate; a
  // result that cannot be saved throws io_error.
  [[nodiscard]] bool backlog_left() const { return judge_.backlog_left(); }
  [[nodiscard]] std::optional<steady_time> backlog_due() const { return judge_.backlog_due(); }
  [[nodiscard]] bool backlog_due_now() const;
  void judge_backlog();

  // Tells the watch that an index file was closed after writing or moved in.
  void mark_final(const std::string& name) { watch_.mark_final(name); }

  // When the next check is due for a call that waits (settling, the rate, the backoff, the
  // wait for a transcript).
  std::optional<steady_time> next_due() const;

  // The transcription in progress, for the watch's poll: its pipes, when it must be looked at,
  // and the look (true when a run ended, so that the calls waiting for it may go).
  [[nodiscard]] std::vector<int> transcription_descriptors() const {
    return transcripts_.descriptors();
  }
  [[nodiscard]] std::optional<steady_time> transcription_due() const {
    return transcripts_.run_due();
  }
  [[nodiscard]] bool advance_transcription() { return transcripts_.advance(); }
  void stop_transcription() { transcripts_.stop(); }
  // --once: the transcriptions left by earlier runs and the first run's, each bounded.
  void transcribe_backlog();

  // The error number of the last save that failed, for --once's exit status.
  int save_error() const { return save_error_; }

 private:
  // no: this call failed and waits in its own backoff; all_wait: every call waits (the mail
  // settings are wrong).
  enum class sent { yes, no, all_wait, not_saved, stopped };
  [[nodiscard]] outcome check_calls();
  // The first run's check: every call there marked as seen, once none is being written.
  [[nodiscard]] outcome mark_first_run(const std::vector<new_call>& calls);
  // Marks a new call that is not mailed, or takes it for the transcript, the command and the
  // mail (into to_mail); true when the state changed and needs saving.
  [[nodiscard]] bool take_new_call(const new_call& call, bool too_old,
                                   std::vector<const new_call*>& to_mail);
  [[nodiscard]] bool tells_recording(const new_call& call);
  void plan_backlog();
  // The call's recording taken for a transcript when it holds a message.
  void take_for_transcript(const new_call& call);
  // The first run of transcription: the newest messages on disk.
  void plan_first_transcripts();
  // The identities of the recordings of the state that are on disk (only those not judged
  // yet, when unjudged_only), oldest first by their date and file.
  [[nodiscard]] std::vector<std::string> recordings_on_disk_oldest_first(bool unjudged_only) const;
  // True for a call whose judgement is kept: known to the state or on disk.
  [[nodiscard]] bool keeps_judgement(const std::string& identity) const;
  bool wanted(const call_record& record) const;
  // Saves the state; false, with the failure logged and written to standard error, when it
  // could not be saved.
  [[nodiscard]] bool save();
  void back_off();
  void remember(const new_call& call, call_mark mark);
  // Mails a call: its attempt counted and saved, the mail written and handed over, and the
  // result booked.
  [[nodiscard]] sent send(const new_call& call, const std::optional<stored_judgement>& judged);
  // The call's record read again just before the mail; nothing when it was deleted or moved
  // meanwhile, or is another call now.
  [[nodiscard]] std::optional<call_record> record_unchanged(const new_call& call) const;
  // The mail written into a file in memory and handed to sendmail.
  [[nodiscard]] handover_result write_and_hand_over(const new_call& call, const call_record& record,
                                                    const std::optional<stored_judgement>& judged,
                                                    const std::string& message_id,
                                                    const mail_attachment& attachment,
                                                    std::time_t now);
  // A mail sendmail took: the call marked sent, the failures behind us, the state saved.
  [[nodiscard]] sent book_delivered(const new_call& call, const std::string& number,
                                    const std::string& message_id, std::time_t now);
  // Every hand-over that failed is booked here: logged and kept as the failure, then by its
  // kind every call waits (the settings), the mail goes again without its recording (refused
  // with it), or the call is given up or tried again later.
  [[nodiscard]] sent book_failed_handover(const new_call& call,
                                          const std::optional<stored_judgement>& judged,
                                          const std::string& number, bool with_recording,
                                          const handover_result& result, std::time_t now);
  // A temporary failure, or a refusal while no other mail is accepted: tried again in the
  // call's own backoff, given up after 7 days.
  [[nodiscard]] sent retry_later(const std::string& identity, const std::string& number,
                                 const mail_attempt& attempt, const std::string& reason,
                                 std::time_t now);
  // Gives the call up (give_up) and saves the state: no, or not_saved.
  [[nodiscard]] sent give_up_and_save(const std::string& identity, const std::string& number,
                                      const std::string& reason, std::time_t now);
  // The mail's outcome of the check, and then the command channel's runs.
  [[nodiscard]] outcome mail_and_commands(const std::vector<const new_call*>& to_mail);
  [[nodiscard]] outcome mail(const std::vector<const new_call*>& to_mail);
  // The recording to attach, or the line that says why there is none; stopped is set when we
  // were told to end while the MP3 was made.
  mail_attachment attachment_of(const call_record& record, const mail_attempt& attempt,
                                sent& stopped);
  // Marks a call "not mailed" and says so on the failure line and in the log.
  void give_up(const std::string& identity, const std::string& number, const std::string& reason,
               std::time_t now);
  void give_up_refused(std::time_t now);
  bool rate_allows(steady_time now);

  const notify_settings& settings_;
  activity_log& log_;
  pace pace_;
  index_watch watch_;
  command_channel commands_;  // notify_command=, beside the mail
  notify_state state_;
  recording_judge judge_;
  transcriber transcripts_;
  bool first_run_ = false;
  // The hashes of the identities on disk, sorted at the first look after a scan (which a check
  // with nothing new never takes).
  [[nodiscard]] const std::vector<std::uint64_t>& sorted_present() const;
  mutable std::vector<std::uint64_t> present_;
  mutable bool present_sorted_ = true;
  std::chrono::seconds backoff_{0};
  std::optional<steady_time> retry_at_;  // every call waits: the settings or the state
  std::unordered_map<std::string, steady_time> call_retry_at_;  // each call's own backoff
  std::optional<steady_time> rate_free_at_;
  int save_error_ = 0;
};

}  // namespace amw

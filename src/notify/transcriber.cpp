// transcriber.cpp: the queue of messages, the one run in progress, its output and its end.
#include "notify/transcriber.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "machine/call_identity.h"
#include "machine/call_index.h"
#include "notify/command_channel.h"
#include "notify/speech_span.h"
#include "platform/ascii.h"
#include "platform/directory_stream.h"
#include "platform/io_error.h"
#include "platform/safe_open.h"
#include "platform/shell.h"
#include "store/file_helpers.h"
#include "store/temporary_file.h"
#include "text/utf8.h"

namespace amw {

namespace {

constexpr int most_runs = 2;  // the first run and one more
constexpr int background_niceness = 19;
// A child's end is also looked for this often: a program it left behind may hold its pipes.
constexpr std::chrono::milliseconds look_again{250};
constexpr std::chrono::seconds kill_grace{2};
constexpr size_t reason_limit = 300;
constexpr std::string_view span_name = ".span.wav";

std::string number_of(const std::string& identity) {
  return std::string(identity_part_of(identity, identity_part::number));
}

// The identity's recording, as a path, when it is there as the identity saw it.
std::optional<std::string> recording_of(const std::string& directory, const std::string& identity) {
  const std::string path = call_file_name(directory, number_of(identity), ".WAV");
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      std::to_string(info.st_size) != identity_part_of(identity, identity_part::recording_size))
    return std::nullopt;
  return path;
}

// Reads what is there of a pipe: kept up to limit bytes, the rest read and dropped, so a
// program that writes much never blocks. False once the pipe is closed.
bool drain(int descriptor, std::string& kept, size_t limit) {
  char block[64 * 1024];
  for (;;) {
    ssize_t count = ::read(descriptor, block, sizeof block);
    if (count == 0) return false;
    if (count < 0) return errno == EAGAIN || errno == EINTR;
    if (kept.size() < limit)
      kept.append(block, std::min(static_cast<size_t>(count), limit - kept.size()));
  }
}

// The identities of the calls in the trashcan; none without one.
std::unordered_set<std::string> trashcan_identities(const std::string& trashcan) {
  std::unordered_set<std::string> identities;
  if (trashcan.empty()) return identities;
  directory_stream entries(trashcan);
  if (!entries) return identities;
  while (dirent* entry = entries.next()) {
    std::string name = entry->d_name;
    if (name.starts_with(".") || !wildcard_match("*.idx", name)) continue;
    if (std::optional<call_record> record = read_call_record(trashcan + name))
      identities.insert(call_identity(*record, name, recording_size(trashcan, *record)));
  }
  return identities;
}

// The first line of what the program wrote to standard error, made safe to keep.
std::string first_line(const std::string& errors) {
  return repaired_utf8(errors.substr(0, errors.find('\n')), reason_limit);
}

}  // namespace

// The one run in progress: the child, its span file, what it wrote, and its time.
struct transcriber::running {
  queued entry;
  std::string number;
  std::unique_ptr<temporary_file> span;
  started_program program;
  std::string output, errors;
  bool output_open = true, errors_open = true;
  steady_time deadline;
  std::optional<steady_time> kill_at;  // told to end: what is left is killed then
  std::optional<int> status;
};

transcriber::transcriber(const notify_settings& settings, activity_log& log)
    : settings_(settings), log_(log) {}

transcriber::~transcriber() { stop(); }

void transcriber::load() {
  if (!enabled()) return;
  const std::string folder = transcripts_folder(settings_.data_directory);
  ::unlink((folder + std::string(span_name)).c_str());  // a kill's leftover
  struct stat info;
  first_run_ = ::lstat(folder.substr(0, folder.size() - 1).c_str(), &info) != 0;
  std::vector<queued> left;
  for_each_transcript(settings_.data_directory, [&](const std::string& identity,
                                                    const stored_transcript& transcript) {
    if (transcript.status == stored_transcript::state::waiting ||
        (transcript.status == stored_transcript::state::failed && transcript.runs < most_runs))
      left.push_back({identity, transcript.runs});
  });
  // Oldest call number first, as far as the numbers tell.
  std::sort(left.begin(), left.end(),
            [](const queued& a, const queued& b) { return a.identity < b.identity; });
  for (queued& entry : left) queue(older_, std::move(entry));
}

void transcriber::queue(std::deque<queued>& line, queued entry) {
  if (queued_.emplace(entry.identity, entry.runs).second) line.push_back(std::move(entry));
}

std::optional<int> transcriber::taken_runs(const std::string& identity) const {
  if (run_ && run_->entry.identity == identity) return run_->entry.runs;
  auto found = queued_.find(identity);
  return found == queued_.end() ? std::nullopt : std::optional<int>(found->second);
}

void transcriber::take_new(const std::string& identity, std::time_t settled) {
  if (!enabled() || released_.contains(identity) || awaited_.contains(identity)) return;
  if (std::optional<int> runs = taken_runs(identity); runs && *runs > 0) return;
  if (!taken_runs(identity)) {
    std::optional<stored_transcript> kept = read_transcript(settings_.data_directory, identity);
    if (kept && kept->status != stored_transcript::state::waiting) {
      released_.insert(identity);
      return;
    }
    if (!kept) save_transcript(settings_.data_directory, identity, {});
    queue(fresh_, {identity, 0});
  }
  // Waits from the call's settling, never longer than the time limit from now (a file dated
  // ahead of the clock).
  const std::time_t now = std::time(nullptr);
  const std::time_t waited = std::clamp<std::time_t>(now - settled, 0, now);
  const auto left = std::max(settings_.transcription.time_limit - std::chrono::seconds(waited),
                             std::chrono::seconds(0));
  awaited_[identity] = std::chrono::steady_clock::now() + left;
}

void transcriber::take_first_run(const std::vector<std::string>& newest_first) {
  first_run_ = false;
  const std::string folder = transcripts_folder(settings_.data_directory);
  // Made now even when there is nothing to take: the next start is no first run.
  if (::mkdir(folder.substr(0, folder.size() - 1).c_str(), 0700) != 0 && errno != EEXIST)
    throw_io_error("create", folder);
  size_t taken = 0;
  for (const std::string& identity : newest_first) {
    if (taken == first_run_messages) break;
    ++taken;
    if (taken_runs(identity) || read_transcript(settings_.data_directory, identity)) continue;
    save_transcript(settings_.data_directory, identity, {});
    queue(older_, {identity, 0});
  }
  log_.write("Transcription's first run: the " + std::to_string(taken) +
             " newest messages taken, older ones are not transcribed.");
}

bool transcriber::holds(const std::string& identity) const {
  auto found = awaited_.find(identity);
  return found != awaited_.end() && std::chrono::steady_clock::now() < found->second;
}

std::optional<steady_time> transcriber::hold_due() const {
  const steady_time now = std::chrono::steady_clock::now();
  std::optional<steady_time> due;
  for (const auto& [identity, until] : awaited_)
    if (until > now && (!due || until < *due)) due = until;
  return due;
}

std::string transcriber::text_of(const std::string& identity) const {
  if (!enabled()) return {};
  std::optional<stored_transcript> kept = read_transcript(settings_.data_directory, identity);
  if (!kept || kept->status != stored_transcript::state::made) return {};
  return kept->text;
}

void transcriber::start_next(const recording_judge& judgements, bool older_too) {
  while (!run_ && enabled()) {
    std::deque<queued>& line = fresh_.empty() && older_too ? older_ : fresh_;
    if (line.empty()) return;
    queued next = std::move(line.front());
    line.pop_front();
    queued_.erase(next.identity);
    if (!start(next, judgements)) {
      awaited_.erase(next.identity);
      released_.insert(next.identity);
    }
  }
}

std::vector<std::string> transcriber::run_words(const std::string& span_path) const {
  const transcription_settings& wanted = settings_.transcription;
  std::vector<std::string> words = wanted.command;
  if (!wanted.model.empty()) words.insert(words.end(), {"--model", wanted.model});
  if (wanted.download) words.push_back("--download");
  words.insert(words.end(), {"--language", wanted.language, span_path});
  return words;
}

// Writes the span and starts the command on it; false when the call is gone or its run could
// not start (then failed).
bool transcriber::start(const queued& next, const recording_judge& judgements) {
  std::optional<std::string> recording = recording_of(settings_.data_directory, next.identity);
  if (!recording) return false;  // deleted or moved meanwhile: its file stays for a restore
  // Without a judgement (its file lost) the whole recording is given.
  std::int64_t from = 0, to = INT64_MAX / 2;
  if (const stored_judgement* judged = judgements.find(next.identity))
    std::tie(from, to) = std::pair(judged->speech_start_ms, judged->speech_end_ms);
  auto run = std::make_unique<running>();
  run->entry = next;
  run->number = number_of(next.identity);
  run->span = std::make_unique<temporary_file>(transcripts_folder(settings_.data_directory) +
                                               std::string(span_name));
  const int span = run->span->create();
  written_span written;
  if (::fchmod(span, 0600) != 0 || !write_speech_span(*recording, from, to, span, written)) {
    failed(next, run->number,
           std::string("its recording cannot be read or cut: ") +
               (errno == 0 ? "a format the reader refuses" : std::strerror(errno)));
    return false;
  }
  run->span->finish();
  ::signal(SIGCHLD, SIG_DFL);  // an ignored SIGCHLD would let the kernel reap our child
  unique_fd nothing = open_file("/dev/null", O_RDONLY);
  program_start program{
      run_words(run->span->path()), service_environment(), {}, background_niceness};
  run->program = start_program(program, nothing.get());
  if (run->program.pid < 0) {
    failed(next, run->number,
           std::string("cannot start it: ") + std::strerror(run->program.error_number));
    return false;
  }
  run->deadline = std::chrono::steady_clock::now() + settings_.transcription.time_limit;
  run_ = std::move(run);
  return true;
}

std::vector<int> transcriber::descriptors() const {
  std::vector<int> open;
  if (run_ && run_->output_open) open.push_back(run_->program.output.get());
  if (run_ && run_->errors_open) open.push_back(run_->program.errors.get());
  return open;
}

bool transcriber::advance() {
  if (!run_) return false;
  running& run = *run_;
  // The raw output may hold a character's bytes past the limit: repaired_utf8 cuts it whole.
  if (run.output_open)
    run.output_open = drain(run.program.output.get(), run.output, transcript_limit + 4);
  if (run.errors_open) run.errors_open = drain(run.program.errors.get(), run.errors, 4096);
  int status = 0;
  const pid_t pid = run.program.pid;
  if (pid_t done = ::waitpid(pid, &status, WNOHANG); done == pid || done < 0)
    run.status = done == pid ? status : -1;
  const steady_time now = std::chrono::steady_clock::now();
  if (!run.status && run.kill_at && now >= *run.kill_at) {
    ::kill(-pid, SIGKILL);
    if (::waitpid(pid, &status, 0) == pid) run.status = status;
    run.status = run.status.value_or(-1);
  } else if (!run.status && !run.kill_at && now >= run.deadline) {
    ::kill(-pid, SIGTERM);
    run.kill_at = now + kill_grace;
    return false;
  }
  if (!run.status) return false;
  ::kill(-pid, SIGKILL);  // what it left behind in its group
  if (run.output_open) drain(run.program.output.get(), run.output, transcript_limit + 4);
  if (run.errors_open) drain(run.program.errors.get(), run.errors, 4096);
  finish();
  return true;
}

void transcriber::finish() {
  std::unique_ptr<running> run = std::move(run_);  // gone, its span removed, whatever follows
  awaited_.erase(run->entry.identity);
  released_.insert(run->entry.identity);
  const int status = *run->status;
  if (!run->kill_at && status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return made(run->entry.identity, run->number, run->output);
  std::string reason;
  if (run->kill_at)
    reason = "still running after " + std::to_string(settings_.transcription.time_limit.count()) +
             " s (transcribe_timeout=), ended";
  else if (status >= 0 && WIFEXITED(status))
    reason = "exit status " + std::to_string(WEXITSTATUS(status));
  else if (status >= 0 && WIFSIGNALED(status))
    reason = "ended by signal " + std::to_string(WTERMSIG(status));
  else
    reason = "its end was not seen";
  if (std::string said = first_line(run->errors); !said.empty()) reason += ": " + said;
  failed(run->entry, run->number, reason);
}

void transcriber::made(const std::string& identity, const std::string& number,
                       const std::string& output) {
  stored_transcript transcript;
  transcript.status = stored_transcript::state::made;
  // Without the line ends and spaces around it.
  transcript.text = std::string(trimmed(repaired_utf8(output, transcript_limit), " \n"));
  save_transcript(settings_.data_directory, identity, transcript);
  log_.write("Transcript of call " + number + " made: " + std::to_string(transcript.text.size()) +
             " bytes.");
}

void transcriber::failed(const queued& entry, const std::string& number,
                         const std::string& reason) {
  const int runs = entry.runs + 1;
  stored_transcript transcript;
  transcript.status = stored_transcript::state::failed;
  transcript.runs = runs;
  transcript.reason = reason;
  log_.write("Error - Transcription of call " + number + " failed: " + reason +
             (runs < most_runs ? "; tried once more !" : "; not tried again !"));
  save_transcript(settings_.data_directory, entry.identity, transcript);
  if (runs < most_runs) queue(older_, {entry.identity, runs});
}

std::optional<steady_time> transcriber::run_due() const {
  if (!run_) return std::nullopt;
  return std::min(run_->kill_at.value_or(run_->deadline),
                  std::chrono::steady_clock::now() + look_again);
}

void transcriber::stop() {
  if (!run_) return;
  std::unique_ptr<running> run = std::move(run_);
  end_process_group(run->program.pid);
  // Its file stays waiting (or failed once): the next start takes it up.
  log_.write("Transcription of call " + run->number + " stopped; taken up at the next start.");
}

// Blocks the stop signals and reads them, while --once waits for a run.
class stop_signals {
 public:
  stop_signals() {
    sigemptyset(&signals_);
    for (int signal_number : {SIGTERM, SIGINT}) sigaddset(&signals_, signal_number);
    ::sigprocmask(SIG_BLOCK, &signals_, &previous_);
    descriptor_ = unique_fd(::signalfd(-1, &signals_, SFD_CLOEXEC | SFD_NONBLOCK));
  }
  ~stop_signals() {
    descriptor_.reset();
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  stop_signals(const stop_signals&) = delete;
  stop_signals& operator=(const stop_signals&) = delete;
  int descriptor() const { return descriptor_.get(); }

 private:
  sigset_t signals_, previous_;
  unique_fd descriptor_;
};

bool transcriber::run_now(const recording_judge& judgements, bool older_too) {
  stop_signals signals;
  for (start_next(judgements, older_too); run_; start_next(judgements, older_too)) {
    while (run_) {
      std::vector<pollfd> watched{{signals.descriptor(), POLLIN, 0}};
      for (int descriptor : descriptors()) watched.push_back({descriptor, POLLIN, 0});
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          *run_due() - std::chrono::steady_clock::now());
      ::poll(watched.data(), watched.size(),
             static_cast<int>(std::max<long long>(0, left.count())));
      if (watched[0].revents & POLLIN) {
        stop();
        return false;
      }
      static_cast<void>(advance());
    }
  }
  return true;
}

bool transcriber::sweep_due(steady_time now) const {
  return enabled() && (!next_sweep_ || now >= *next_sweep_);
}

void transcriber::sweep(const std::vector<std::uint64_t>& present, steady_time now) {
  if (!sweep_due(now)) return;
  next_sweep_ = now + sweep_interval;
  std::vector<std::string> absent;
  for_each_transcript(
      settings_.data_directory, [&](const std::string& identity, const stored_transcript&) {
        if (!std::binary_search(present.begin(), present.end(), identity_hash(identity)))
          absent.push_back(identity);
      });
  std::unordered_set<std::string> trashed;
  if (!absent.empty()) trashed = trashcan_identities(settings_.trashcan_directory);
  std::unordered_set<std::string> gone;
  for (std::string& identity : absent) {
    if (trashed.contains(identity) || (run_ && run_->entry.identity == identity)) continue;
    // Gone at two sweeps: not a call caught between the data directory and the trashcan.
    if (gone_once_.contains(identity))
      static_cast<void>(remove_transcript(settings_.data_directory, identity));
    else
      gone.insert(std::move(identity));
  }
  gone_once_ = std::move(gone);
}

}  // namespace amw

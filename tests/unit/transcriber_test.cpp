// transcriber_test.cpp: the transcribe_ settings, and the command run with stand-in scripts on
// a recording's speech span: the text kept as it is made safe, failures kept with their reason
// and tried once more, a command past its time limit ended with its whole group.
#include "notify/transcriber.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "cgi/cgi_run.h"
#include "config/config_keys.h"
#include "machine/call_identity.h"
#include "machine/identity_hash.h"
#include "machine/judged_recordings.h"

namespace amw {
namespace {

// Each case starts from the same recipient line, so the lines a test passes are the only
// difference. The result is either the settings or the text of the complaint.
std::variant<notify_settings, std::string> settings_of(std::initializer_list<std::string> lines) {
  web_config config;
  read_config_line(config, "notify_mail_to=owner@example.org", "");
  for (const std::string& line : lines) read_config_line(config, line, "");
  return notify_settings_from(config, "host.example.org");
}

TEST(TranscribeSettings, DefaultsAndEachWrongLineNamed) {
  auto good = settings_of({"transcribe_command=/opt/amw/bin/amw_transcribe -q",
                           "transcribe_model=openai/whisper-small", "transcribe_download=yes"});
  // An assertion that stops the test: std::get below would throw if the variant held the message
  // instead.
  ASSERT_TRUE(std::holds_alternative<notify_settings>(good));
  const transcription_settings& taken = std::get<notify_settings>(good).transcription;
  EXPECT_EQ(taken.command, (std::vector<std::string>{"/opt/amw/bin/amw_transcribe", "-q"}));
  // Neither the language nor the time limit is among the lines above, so these two values are the
  // defaults.
  EXPECT_EQ(taken.language, "de");
  EXPECT_EQ(taken.time_limit, std::chrono::seconds(120));
  EXPECT_TRUE(taken.download);

  // Each line is tried alone, so a refusal can come from no other. The timeouts 0 and 3601 are
  // both out of range, and "\t" puts a real tab into the model name.
  const std::string wrong[] = {
      "transcribe_command=amw_transcribe --caller=%c",  // no call values
      "transcribe_command=amw_transcribe \"open",
      "transcribe_language=DE",
      "transcribe_language=de --download",
      "transcribe_timeout=0",
      "transcribe_timeout=3601",
      "transcribe_timeout=12s",
      "transcribe_model=--download",  // never an option of its own
      "transcribe_model=a\tb",
      "transcribe_download=maybe",
  };
  for (const std::string& line : wrong) {
    auto checked = settings_of({line});
    ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << line;
    // The complaint must open with the whole line as written, for example "transcribe_timeout=0:
    // ", so the owner can find it.
    EXPECT_TRUE(std::get<std::string>(checked).starts_with(line + ": "))
        << std::get<std::string>(checked);
  }
}

// A 16-bit PCM recording of 5 s at 8 kHz, judged to hold speech from 1.0 s to 2.5 s.
constexpr int rate = 8000;
// The literal is split because a hex escape takes every hex digit that follows: "\x1f25" would not
// be a separator and then "25". The last field equals the byte size of the WAV file that
// transcribe_with writes: 44 + 5 * 8000 * 2 = 80044.
const std::string identity =
    "0007\x1f"
    "25.12.2026\x1f"
    "09:00:00\x1f"
    "Anna\x1f"
    "80044";

std::string pcm_wav(int samples) {
  auto le = [](std::uint32_t value, int bytes) {
    std::string out;
    // Lowest byte first, as RIFF wants it: le(8000, 4) gives 40 1F 00 00.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
    return out;
  };
  const std::uint32_t data = samples * 2;
  // The RIFF size counts everything after its own first 8 bytes, hence 36 + data. 40000 samples
  // make 80000 data bytes, a RIFF size of 80036 and a file of 80044 bytes.
  return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(rate, 4) +
         le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\x10');
}

// A process that is there and not a zombie (one whose new parent has not reaped it yet).
bool still_runs(pid_t process) {
  const std::string stat = test::read_file("/proc/" + std::to_string(process) + "/stat");
  // The process name stands in parentheses and may itself hold spaces or ')', so the search runs
  // from the end. The state letter is two characters further on, as in "123 (sh) Z". Text without
  // a ')' counts as not running.
  const size_t name_end = stat.rfind(')');
  return name_end != std::string::npos && stat.size() > name_end + 2 && stat[name_end + 2] != 'Z';
}

// runs is counted from the lines the script itself leaves behind, so it checks the transcriber's
// own count independently.
struct stand_in_run {
  std::optional<stored_transcript> kept;
  int runs = 0;
  std::string log;
};

// Runs the stand-in script as transcribe_command= on the call, in --once's way.
stand_in_run transcribe_with(const test::temp_dir& dir, const std::string& script,
                             std::chrono::seconds limit = std::chrono::seconds(10)) {
  dir.write("CALL0007.WAV", pcm_wav(5 * rate));
  // The "run" line is written before the test's script starts, so a run that fails or is killed is
  // counted too.
  dir.write("stand-in", "#!/bin/sh\necho run >>" + dir.path() + "runs\n" + script + "\n");
  ::chmod((dir.path() + "stand-in").c_str(), 0755);
  // The times are in milliseconds: 5000 long, with speech from 1000 to 2500. They are saved before
  // the judge loads.
  save_judged_recordings(
      dir.path(),
      {{identity, {recording_label::message, recording_reason::speech, 5000, 1000, 2500}}});
  notify_settings settings;
  settings.data_directory = dir.path();
  settings.transcription.command = {dir.path() + "stand-in"};
  settings.transcription.time_limit = limit;
  activity_log log("amw_notify", dir.path());
  recording_judge judge(dir.path(), log);
  judge.load();
  transcriber transcripts(settings, log);
  transcripts.load();
  transcripts.take_new(identity, std::time(nullptr));
  EXPECT_EQ(read_transcript(dir.path(), identity), stored_transcript{})
      << "the call waits on disk before its run";
  EXPECT_TRUE(transcripts.holds(identity));
  // This single call must finish the work, a second try included: the failure test finds two
  // script runs after it.
  EXPECT_TRUE(transcripts.run_now(judge, true));
  EXPECT_FALSE(transcripts.holds(identity));
  EXPECT_FALSE(dir.exists("amw_transcripts/.span.wav")) << "the span file is removed";
  stand_in_run result{read_transcript(dir.path(), identity), 0, dir.read("ansamatweb.log")};
  std::ifstream runs(dir.path() + "runs");
  for (std::string line; std::getline(runs, line);) ++result.runs;
  return result;
}

TEST(Transcriber, KeepsWhatTheCommandPrintsMadeSafe) {
  // The doubled backslashes leave the octal escapes to the shell's printf. The lone byte \351 is
  // no valid UTF-8 and becomes U+FFFD (EF BF BD), while \001 and the final newline disappear.
  const struct {
    const char* what;
    std::string script;
    std::string text;
  } cases[] = {
      {"German with umlauts", "printf 'Hallo, hier ist J\\303\\266rg. Gr\\303\\274\\303\\237e!\\n'",
       "Hallo, hier ist J\xc3\xb6rg. Gr\xc3\xbc\xc3\x9f"
       "e!"},
      {"markup, kept as text for the page to escape", "printf '<b>&amp;</b>\\n'", "<b>&amp;</b>"},
      {"invalid UTF-8 and a control byte", "printf 'caf\\351 \\001ok\\n'", "caf\xef\xbf\xbd ok"},
      {"1 MB, read to its end and cut", "head -c 1048576 /dev/zero | tr '\\0' a",
       std::string(transcript_limit, 'a')},
  };
  for (const auto& one : cases) {
    // A new directory for each case, so the runs file and the log hold nothing from the case
    // before.
    test::temp_dir dir;
    stand_in_run run = transcribe_with(dir, one.script);
    ASSERT_TRUE(run.kept) << one.what;
    EXPECT_EQ(run.kept->status, stored_transcript::state::made) << one.what << run.log;
    EXPECT_EQ(run.kept->text, one.text) << one.what;
    // Replaced bytes or cut text are no failure, so there must be no second try.
    EXPECT_EQ(run.runs, 1) << one.what;
  }
}

// Given the speech span with 0.2 s on each side (0.8 s to 2.7 s), niced, as its last argument
// after the language.
TEST(Transcriber, GivesTheSpeechSpanNiced) {
  test::temp_dir dir;
  // The empty loop leaves the last argument in $last. The script then prints all arguments, the
  // span file's size and mode, and field 19 of its own stat line, the nice value.
  stand_in_run run = transcribe_with(dir,
                                     "for last; do :; done\n"
                                     "echo \"$* $(stat -c %s \"$last\") $(stat -c %a \"$last\") "
                                     "$(cut -d' ' -f19 /proc/$$/stat)\"");
  ASSERT_TRUE(run.kept);
  const std::string span = dir.path() + "amw_transcripts/.span.wav";
  // 2.7 s is sample 21600 and 0.8 s is sample 6400: 15200 samples of 2 bytes and the 44-byte
  // header make 30444.
  const int bytes = 44 + 2 * (27 * rate / 10 - 8 * rate / 10);
  EXPECT_EQ(run.kept->text, "--language de " + span + " " + std::to_string(bytes) + " 600 19");
}

TEST(Transcriber, FailuresKeptWithTheReasonAndTriedOnceMore) {
  test::temp_dir dir;
  // Two lines go to stderr, but the reason expected below holds only the first, behind the exit
  // status.
  stand_in_run run =
      transcribe_with(dir, "echo 'amw_transcribe: the engine failed' >&2\necho more >&2\nexit 70");
  ASSERT_TRUE(run.kept);
  EXPECT_EQ(run.kept->status, stored_transcript::state::failed);
  EXPECT_EQ(run.kept->runs, 2);
  EXPECT_EQ(run.kept->reason, "exit status 70: amw_transcribe: the engine failed");
  EXPECT_EQ(run.runs, 2);
  EXPECT_NE(run.log.find("Transcription of call 0007 failed: exit status 70"), std::string::npos);

  // Past its time limit, ignoring SIGTERM: killed with the child it left in its group.
  test::temp_dir slow;
  const auto started = std::chrono::steady_clock::now();
  // An ignored signal stays ignored in child processes, so sleep does not react to SIGTERM either.
  // wait keeps the script itself running past its limit.
  run =
      transcribe_with(slow, "trap '' TERM\nsleep 60 &\necho $! >>" + slow.path() + "children\nwait",
                      std::chrono::seconds(1));
  // Both tries of 1 s must fit in here. The bound is far below the 60 s of sleep, so waiting for
  // the child would show.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  ASSERT_TRUE(run.kept);
  EXPECT_EQ(run.kept->reason, "still running after 1 s (transcribe_timeout=), ended");
  // Killed children vanish a little later than the call returns.
  usleep(100 * 1000);
  std::ifstream children(slow.path() + "children");
  // Each try appended its own child, so every process id in the file is checked.
  for (pid_t child = 0; children >> child;)
    EXPECT_FALSE(still_runs(child)) << "its child " << child;
}

}  // namespace
}  // namespace amw

namespace amw {
namespace {

// A transcript goes when its call has been neither in the data directory nor in the trashcan
// at two sweeps in a row; a call that is back, or in the trashcan, keeps it.
TEST(Transcriber, SweepRemovesOnlyTranscriptsOfCallsGoneForGood) {
  test::temp_dir dir;
  dir.write("trash/CALL0003.IDX",
            "Carla\r\n25.12.2026\r\n09:03:00\r\n0\r\nPrivat\r\n"
            "CALL0003.WAV\r\n0\r\n0\r\n");
  // The identity is computed from the record as read back from the trashcan, so it matches what a
  // reader of that file derives.
  std::optional<call_record> trashed = read_call_record(dir.path() + "trash/CALL0003.IDX");
  ASSERT_TRUE(trashed);
  const std::string on_disk =
                        "0001\x1f\x1f\x1f\x1f"
                        "1",
                    gone =
                        "0002\x1f\x1f\x1f\x1f"
                        "2",
                    back =
                        "0004\x1f\x1f\x1f\x1f"
                        "4",
                    in_trashcan = call_identity(*trashed, "CALL0003.IDX", std::nullopt);
  const stored_transcript made{stored_transcript::state::made, 0, "", "Hallo"};
  // All four are saved before load, and differ only in where their call is found later.
  for (const std::string& identity : {on_disk, gone, back, in_trashcan})
    save_transcript(dir.path(), identity, made);
  notify_settings settings;
  settings.data_directory = dir.path();
  settings.trashcan_directory = dir.path() + "trash/";
  settings.transcription.command = {"/bin/true"};
  activity_log log("amw_notify", dir.path());
  transcriber transcripts(settings, log);
  transcripts.load();

  auto sorted = [](std::vector<std::uint64_t> hashes) {
    std::sort(hashes.begin(), hashes.end());
    return hashes;
  };
  // The sweeps get their time as an argument, so the interval passes without waiting.
  const steady_time start = std::chrono::steady_clock::now();
  // Only on_disk is listed: gone and back are now missing for the first time.
  transcripts.sweep(sorted({identity_hash(on_disk)}), start);
  for (const std::string& identity : {on_disk, gone, back, in_trashcan})
    EXPECT_TRUE(read_transcript(dir.path(), identity)) << "a first sweep removes nothing";
  EXPECT_FALSE(transcripts.sweep_due(start + std::chrono::minutes(1)));
  // back is listed again, so its one absence no longer counts, while gone is missing for the
  // second time in a row. in_trashcan is in neither list and survives only through its index file
  // in the trashcan directory.
  transcripts.sweep(sorted({identity_hash(on_disk), identity_hash(back)}),
                    start + transcriber::sweep_interval);
  EXPECT_TRUE(read_transcript(dir.path(), on_disk));
  EXPECT_FALSE(read_transcript(dir.path(), gone)) << "gone at two sweeps";
  EXPECT_TRUE(read_transcript(dir.path(), back)) << "back on disk at the second";
  EXPECT_TRUE(read_transcript(dir.path(), in_trashcan)) << "kept across the trashcan";
}

}  // namespace
}  // namespace amw

// playback_test.cpp: WAV and MP3 responses of ansamatweb, and the MP3 made by the encoder
// (the real lame, and small scripts that stand in for a failing or talkative encoder).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

namespace fs = std::filesystem;

// The head of a whole file's answer.
std::string sound_header(const std::string& type, const std::string& file_name, size_t size) {
  return "Content-type: " + type + "\r\nContent-Disposition: inline; filename=" + file_name +
         "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
         "Accept-Ranges: bytes\r\nContent-Length: " +
         std::to_string(size) + "\r\n\r\n";
}
std::string wav_header(const std::string& number, size_t size) {
  return sound_header("audio/x-wav", "CALL" + number + ".WAV", size);
}
std::string mp3_header(const std::string& number, size_t size) {
  return sound_header("audio/mp3", "CALL" + number + ".MP3", size);
}
// The whole answer of a file.
std::string wav_answer(const std::string& number, const std::string& bytes) {
  return wav_header(number, bytes.size()) + bytes;
}
std::string mp3_answer(const std::string& number, const std::string& bytes) {
  return mp3_header(number, bytes.size()) + bytes;
}

// The answer for a call that cannot be played: the list's own refusal, a page.
bool is_refusal_page(const std::string& output) {
  return output.starts_with(html_page_header) &&
         output.find("This call cannot be played.") != std::string::npos;
}

std::string little_endian(uint32_t value, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  return text;
}

// A valid PCM WAV file: 8 kHz, mono, 16 bits, a tone of the given number of samples.
std::string pcm_wav(uint32_t sample_count) {
  std::string samples;
  for (uint32_t i = 0; i < sample_count; ++i)
    samples +=
        little_endian(static_cast<uint16_t>(static_cast<int16_t>((i % 40) * 800 - 16000)), 2);
  std::string wav = "RIFF";
  for (std::string_view piece :
       {little_endian(36 + samples.size(), 4), std::string("WAVEfmt "), little_endian(16, 4),
        little_endian(1, 2), little_endian(1, 2), little_endian(8000, 4), little_endian(16000, 4),
        little_endian(2, 2), little_endian(16, 2), std::string("data"),
        little_endian(samples.size(), 4), samples})
    wav.append(piece);
  return wav;
}

// Bytes that are not text, so nothing on the way may treat them as lines.
std::string binary_bytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245 + 12345;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

bool lame_installed() {
  for (const char* dir : {"/usr/local/bin/", "/usr/bin/", "/bin/"})
    if (access((std::string(dir) + "lame").c_str(), X_OK) == 0) return true;
  return false;
}

// A failure of the encoder: the warning on the framed page, as every warning stands.
std::string warning_answer(const std::string& problem) {
  return line_page("", menu_bar({}), "Warning",
                   "<font color=red size=6>Warning !!! - " + problem + " !!!</font>");
}

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override { configure(""); }

  void configure(const std::string& extra_lines) {
    write_web_config(dir, "free_access_for_ip=192.168.1.20\r\n" + extra_lines);
  }
  void use_encoder(const std::string& command) { configure("mp3_encoder=" + command + "\r\n"); }

  // An encoder stand-in: a shell script called with the WAV and the output name.
  std::string script(const std::string& name, const std::string& body) {
    dir.write(name, "#!/bin/sh\n" + body + "\n");
    chmod((dir.path() + name).c_str(), 0755);
    return dir.path() + name;
  }
  // An encoder that notes each run in the file "runs" and then copies the WAV.
  std::string counting_encoder() {
    return script("count.sh", "echo run >> '" + dir.path() + "runs'\ncp \"$1\" \"$2\"");
  }
  size_t encoder_runs() const {
    std::string runs = dir.read("runs");
    return static_cast<size_t>(std::count(runs.begin(), runs.end(), '\n'));
  }

  cgi_result play(const std::string& query, std::map<std::string, std::string> environment = {},
                  size_t close_output_after = std::string::npos) {
    write_file(dir.path() + "ansamatweb.log", "");
    environment["ANSAMAT"] = dir.path();
    cgi_result result = run_cgi({.program = "ansamatweb",
                                 .query = query,
                                 .environment = environment,
                                 .working_directory = dir.path(),
                                 .close_output_after = close_output_after});
    EXPECT_EQ(result.exit_code, 0) << query << "\n" << result.errors;
    return result;
  }

  std::vector<std::string> messages(const std::string& number, const std::string& form) {
    return action_messages(dir.path() + "ansamatweb.log",
                           "Playing call " + number + " as " + form + ".");
  }

  // No encoder output is left under a hidden name.
  bool temporary_left(const std::string& subdir = "") const {
    for (const auto& entry : fs::directory_iterator(dir.path() + subdir))
      if (entry.path().filename().string().find(".new.") != std::string::npos) return true;
    return false;
  }

  temp_dir dir;
};

TEST_F(PlaybackTest, WavIsSentByteForByte) {
  for (size_t size : {size_t{0}, size_t{2048}, size_t{3 * 1024 * 1024 + 7}}) {
    std::string recording = binary_bytes(size);
    add_call(dir, "", {.rec_time = "5", .number = "0007"});
    dir.write("CALL0007.WAV", recording);
    EXPECT_EQ(play("playwave=0007").output, wav_answer("0007", recording)) << size;
    EXPECT_EQ(messages("0007", "wav"), (std::vector<std::string>{"Playing call 0007 as wav."}));
  }
  // In trashcan mode the trashcan's recording is sent.
  dir.write("trashcan.sem", "");
  dir.write("trash/call0007.wav", "the trashcan's recording");
  EXPECT_EQ(play("playwave=0007").output, wav_answer("0007", "the trashcan's recording"));
}

// Reproduction: a WAV through Apache could not be sought in (no 206 from the program), and
// audio answers said Cache-Control: private, so a recording stayed in the disk cache after the
// logout.
TEST_F(PlaybackTest, OneRangeIsAnsweredWithThatPartAndAnyOtherWithTheWholeFile) {
  const std::string recording = binary_bytes(1000);
  add_call(dir, "", {.rec_time = "5", .number = "0007"});
  dir.write("CALL0007.WAV", recording);
  auto part = [&](size_t first, size_t last) {
    return "Status: 206 Partial Content\r\nContent-type: audio/x-wav\r\n"
           "Content-Disposition: inline; filename=CALL0007.WAV\r\nCache-Control: no-store\r\n"
           "X-Content-Type-Options: nosniff\r\nAccept-Ranges: bytes\r\nContent-Range: bytes " +
           std::to_string(first) + "-" + std::to_string(last) +
           "/1000\r\nContent-Length: " + std::to_string(last - first + 1) + "\r\n\r\n" +
           recording.substr(first, last - first + 1);
  };
  const std::string unsatisfiable =
      "Status: 416 Range Not Satisfiable\r\nContent-type: audio/x-wav\r\n"
      "Content-Disposition: inline; filename=CALL0007.WAV\r\nCache-Control: no-store\r\n"
      "X-Content-Type-Options: nosniff\r\nAccept-Ranges: bytes\r\nContent-Range: bytes "
      "*/1000\r\nContent-Length: 0\r\n\r\n";
  const std::string whole = wav_answer("0007", recording);
  struct {
    const char* range;
    std::string answer;
  } cases[] = {
      {"bytes=0-9", part(0, 9)},
      {"bytes=990-", part(990, 999)},
      {"bytes=0-", part(0, 999)},
      {"bytes=-10", part(990, 999)},
      {"bytes=-5000", part(0, 999)},  // more than there is: all of it
      {"bytes=500-99999", part(500, 999)},
      {"bytes=999-999", part(999, 999)},
      {"bytes=1000-", unsatisfiable},
      {"bytes=1000-2000", unsatisfiable},
      {"bytes=-0", unsatisfiable},
      {"bytes=0-1,5-6", whole},  // several ranges
      {"bytes=5-2", whole},
      {"bytes=x-", whole},
      {"bytes=99999999999999999999-", whole},
      {"items=0-9", whole},
      {"", whole},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> environment;
    if (*c.range) environment["HTTP_RANGE"] = c.range;
    EXPECT_EQ(play("playwave=0007", environment).output, c.answer) << c.range;
  }
  // An MP3 made by this very request is answered in part as well.
  use_encoder(counting_encoder());
  EXPECT_EQ(play("play_mp3=0007", {{"HTTP_RANGE", "bytes=-1"}}).output,
            "Status: 206 Partial Content\r\nContent-type: audio/mp3\r\n"
            "Content-Disposition: inline; filename=CALL0007.MP3\r\nCache-Control: no-store\r\n"
            "X-Content-Type-Options: nosniff\r\nAccept-Ranges: bytes\r\n"
            "Content-Range: bytes 999-999/1000\r\nContent-Length: 1\r\n\r\n" +
                recording.substr(999));
  EXPECT_EQ(encoder_runs(), 1u);
}

// Reproduction: play_mp3=0099 of a call that is not there ran the encoder ("Encodertask result
// ExitCode: 255") and answered 200 audio/mp3 with an empty body.
TEST_F(PlaybackTest, RefusedOrMissingCallsGetTheRefusalPageAndRunNothing) {
  use_encoder(counting_encoder());
  add_call(dir, "", {.rec_time = "5", .target = "Privat", .number = "0001"});
  dir.write("CALL0002.WAV/inner", "");  // a directory is no sound file
  const char* queries[] = {
      "playwave=7",    "playwave=00a1", "play_mp3=0.01",
      "play_mp3=..%2", "playwave=0009", "play_mp3=0099",  // no such call
      "playwave=0002", "play_mp3=0002",                   // a directory in place of the recording
  };
  for (const char* query : queries) {
    cgi_result result = play(query);
    EXPECT_TRUE(is_refusal_page(result.output)) << query << "\n" << result.output;
    EXPECT_EQ(result.output.find("audio/"), std::string::npos) << query;
  }
  EXPECT_EQ(encoder_runs(), 0u);

  // A client limited to another target gets neither the recording nor an MP3 made.
  configure("limit_for_ip\r\nmp3_encoder=" + counting_encoder() + "\r\n");
  dir.write("amw_limited.cfg", "192.168.1.20|Office\r\n");
  EXPECT_TRUE(is_refusal_page(play("playwave=0001").output));
  EXPECT_TRUE(is_refusal_page(play("play_mp3=0001").output));
  EXPECT_EQ(encoder_runs(), 0u);
  EXPECT_FALSE(dir.exists("CALL0001.mp3"));
}

TEST_F(PlaybackTest, LameMakesTheMp3OnceAndLaterRequestsSendIt) {
  ASSERT_TRUE(lame_installed()) << "the MP3 encoder lame is missing: see scripts/packages.txt";
  use_encoder("lame --quiet");
  add_call(dir, "", {.rec_time = "1", .number = "0001"});
  dir.write("CALL0001.WAV", pcm_wav(8000));

  cgi_result first = play("play_mp3=0001");
  std::string mp3 = dir.read("CALL0001.mp3");
  ASSERT_GT(mp3.size(), 500u);
  EXPECT_TRUE(mp3.starts_with("ID3") || static_cast<unsigned char>(mp3[0]) == 0xff);
  EXPECT_EQ(first.output, mp3_answer("0001", mp3));
  EXPECT_EQ(messages("0001", "mp3"),
            (std::vector<std::string>{"Playing call 0001 as mp3.", "MP3 do not exist - creating...",
                                      "Creating finished, Play!"}));
  EXPECT_FALSE(temporary_left());

  // An encoder that would fail shows that the second request does not run it.
  use_encoder("exit 9;");
  EXPECT_EQ(play("play_mp3=0001").output, mp3_answer("0001", mp3));
  EXPECT_EQ(messages("0001", "mp3"), (std::vector<std::string>{"Playing call 0001 as mp3."}));
}

TEST_F(PlaybackTest, ExistingMp3IsSentWithoutTheEncoder) {
  use_encoder(counting_encoder());
  add_call(dir, "", {.rec_time = "5", .number = "0003"});
  std::string mp3 = binary_bytes(5000);
  dir.write("Call0003.Mp3", mp3);
  EXPECT_EQ(play("play_mp3=0003").output, mp3_answer("0003", mp3));
  EXPECT_EQ(encoder_runs(), 0u);
  // Without an encoder the MP3 form sends what there is, or says that there is nothing.
  configure("");
  EXPECT_EQ(play("play_mp3=0003").output, mp3_answer("0003", mp3));
  add_call(dir, "", {.rec_time = "5", .number = "0004"});
  EXPECT_TRUE(is_refusal_page(play("play_mp3=0004").output));
}

TEST_F(PlaybackTest, FailingEncoderLeavesNoMp3AndItsOutputStaysOutOfTheResponse) {
  add_call(dir, "", {.rec_time = "5", .number = "0005"});
  use_encoder(script("fail.sh", "echo NOISE-ON-STDOUT\nhead -c 10 \"$1\" > \"$2\"\nexit 3"));
  cgi_result failed = play("play_mp3=0005");
  EXPECT_EQ(failed.output, warning_answer("Cant make the MP3 of call 0005"));
  EXPECT_NE(failed.errors.find("NOISE-ON-STDOUT"), std::string::npos);
  EXPECT_EQ(messages("0005", "mp3"),
            (std::vector<std::string>{"Playing call 0005 as mp3.", "MP3 do not exist - creating...",
                                      "Error - Encodertask result ExitCode: 3",
                                      "Error - Cant make the MP3 of call 0005 !"}));
  EXPECT_FALSE(dir.exists("CALL0005.mp3"));
  EXPECT_FALSE(temporary_left());

  use_encoder(script("talk.sh", "echo NOISE-ON-STDOUT\ncp \"$1\" \"$2\""));
  cgi_result made = play("play_mp3=0005");
  EXPECT_EQ(made.output, mp3_answer("0005", dir.read("CALL0005.WAV")));
  EXPECT_NE(made.errors.find("NOISE-ON-STDOUT"), std::string::npos);

  // An encoder killed by a signal makes nothing either.
  add_call(dir, "", {.rec_time = "5", .number = "0006"});
  use_encoder("exec " + script("crash.sh", "head -c 10 \"$1\" > \"$2\"\nkill -SEGV $$"));
  EXPECT_EQ(play("play_mp3=0006").output, warning_answer("Cant make the MP3 of call 0006"));
  EXPECT_EQ(messages("0006", "mp3"),
            (std::vector<std::string>{"Playing call 0006 as mp3.", "MP3 do not exist - creating...",
                                      "Error - Cant make the MP3 of call 0006 !"}));
  EXPECT_FALSE(dir.exists("CALL0006.mp3"));
  EXPECT_FALSE(temporary_left());
}

// An MP3 that cannot take its place (here a directory of its name; a full disk at the flush
// alike) is a file not made, told as the encoder's failure is, with nothing left behind.
TEST_F(PlaybackTest, Mp3ThatCannotBeFinishedIsToldAndLeavesNoWorkFile) {
  add_call(dir, "", {.rec_time = "5", .number = "0007"});
  dir.write("CALL0007.mp3/keep", "x");
  use_encoder(script("copy.sh", "cp \"$1\" \"$2\""));
  EXPECT_EQ(play("play_mp3=0007").output, warning_answer("Cant make the MP3 of call 0007"));
  std::vector<std::string> told = messages("0007", "mp3");
  ASSERT_EQ(told.size(), 4u);
  EXPECT_TRUE(told[2].starts_with("Error - Cant finish .CALL0007.new.mp3: ")) << told[2];
  EXPECT_EQ(told[3], "Error - Cant make the MP3 of call 0007 !");
  EXPECT_TRUE(dir.exists("CALL0007.mp3/keep"));
  EXPECT_FALSE(temporary_left());
}

// An encoder that exits 0 without writing makes no MP3 and leaves no work file behind.
TEST_F(PlaybackTest, EncoderThatWritesNothingLeavesNoWorkFile) {
  add_call(dir, "", {.rec_time = "5", .number = "0005"});
  use_encoder(script("silent.sh", "exit 0"));
  EXPECT_EQ(play("play_mp3=0005").output, warning_answer("Cant make the MP3 of call 0005"));
  EXPECT_EQ(messages("0005", "mp3"),
            (std::vector<std::string>{"Playing call 0005 as mp3.", "MP3 do not exist - creating...",
                                      "Error - Encoder wrote no file .CALL0005.new.mp3",
                                      "Error - Cant make the MP3 of call 0005 !"}));
  EXPECT_FALSE(temporary_left());
}

TEST_F(PlaybackTest, FileNamesReachTheEncoderQuotedAndAsTheyAreOnDisk) {
  const std::string odd = dir.path() + "it's a $(touch pwned) dir/";
  configure(
      "ansamat_path=" + odd + "\r\nmp3_encoder=" +
      script("args.sh", "printf '%s\\n' \"$@\" > '" + dir.path() + "args'\ncp \"$1\" \"$2\"") +
      "\r\n");
  fs::create_directories(odd);
  write_file(odd + "CALL0008.IDX", index_file({.rec_time = "5", .number = "0008"}));
  write_file(odd + "call0008.wav", "recording 8");
  EXPECT_EQ(play("play_mp3=0008").output, mp3_answer("0008", "recording 8"));
  EXPECT_EQ(dir.read("args"), odd + "call0008.wav\n" + odd + ".CALL0008.new.mp3\n");
  EXPECT_EQ(read_file(odd + "CALL0008.mp3"), "recording 8");
  EXPECT_FALSE(dir.exists("pwned"));
}

TEST_F(PlaybackTest, ShellThatCannotStartIsLoggedAndTold) {
  use_encoder(counting_encoder());
  add_call(dir, "", {.rec_time = "5", .number = "0009"});
  EXPECT_EQ(play("play_mp3=0009", {{"COMSPEC", "/no/such/shell"}}).output,
            warning_answer("Cant make the MP3 of call 0009"));
  EXPECT_EQ(messages("0009", "mp3"),
            (std::vector<std::string>{"Playing call 0009 as mp3.", "MP3 do not exist - creating...",
                                      "Error - Cannot start /no/such/shell: No such file or "
                                      "directory",
                                      "Error - Cant make the MP3 of call 0009 !"}));
  EXPECT_EQ(encoder_runs(), 0u);
  // COMSPEC names the shell that runs the command.
  EXPECT_EQ(play("play_mp3=0009", {{"COMSPEC", "/bin/bash"}}).output,
            mp3_answer("0009", dir.read("CALL0009.WAV")));
}

// The flock lines of /proc/locks for a file: the holder, and the waiters ("->").
struct lock_state {
  int holders = 0;
  int waiters = 0;
};
lock_state flock_state(const std::string& file) {
  lock_state state;
  struct stat info;
  if (stat(file.c_str(), &info) != 0) return state;
  std::ifstream locks("/proc/locks");
  std::string line, inode = ":";
  inode.append(std::to_string(info.st_ino)).append(" ");
  while (std::getline(locks, line)) {
    if (line.find("FLOCK") == std::string::npos || line.find(inode) == std::string::npos) continue;
    ++(line.find("->") != std::string::npos ? state.waiters : state.holders);
  }
  return state;
}

TEST_F(PlaybackTest, TwoRequestsForTheSameNewMp3RunTheEncoderOnce) {
  if (!fs::exists("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see the waiting request";
  add_call(dir, "", {.rec_time = "5", .number = "0010"});
  // The encoder waits on a pipe until the test has seen the other request wait for the lock.
  std::string gate = dir.path() + "gate";
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  use_encoder(script("gated.sh", "echo run >> '" + dir.path() + "runs'\ncat '" + gate +
                                     "' > /dev/null\ncp \"$1\" \"$2\""));
  auto request = [this] {
    return run_cgi({.program = "ansamatweb",
                    .query = "play_mp3=0010",
                    .environment = {{"ANSAMAT", dir.path()}}});
  };
  cgi_result first, second;
  std::thread one([&] { first = request(); });
  std::thread two([&] { second = request(); });
  lock_state state;
  for (int i = 0; i < 2000 && !(state.holders == 1 && state.waiters == 1); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    state = flock_state(dir.path() + ".mp3encoder.lock");
  }
  EXPECT_EQ(state.holders, 1);
  EXPECT_EQ(state.waiters, 1);
  close(open(gate.c_str(), O_WRONLY));  // lets every waiting encoder go on
  one.join();
  two.join();
  EXPECT_EQ(encoder_runs(), 1u);
  EXPECT_EQ(first.output, mp3_answer("0010", dir.read("CALL0010.WAV")));
  EXPECT_EQ(second.output, first.output);
}

TEST_F(PlaybackTest, StoppedRequestKillsTheEncoderAndRemovesItsFile) {
  add_call(dir, "", {.rec_time = "5", .number = "0011"});
  // Each encoder begins its output and would finish only after a long pause; the whole
  // group must be gone when the request ends, or the pause would keep standard error open.
  const std::string slow_finish = "sleep 30\ncp \"$1\" \"$2\"";
  struct {
    std::string name;
    std::string before_pause;
    size_t close_output_after;
  } cases[] = {
      // The web server ends the program with SIGTERM.
      {"term.sh",
       "head -c 10 \"$1\" > \"$2\"\np=$PPID\n"
       "while [ \"$(cat /proc/$p/comm)\" != ansamatweb ]; do p=$(cut -d' ' -f4 /proc/$p/stat); "
       "done\nkill -TERM $p",
       std::string::npos},
      // The client goes away: standard output is closed before any answer (the head follows
      // the encoder, so that it can say the MP3's length).
      {"gone.sh", "head -c 10 \"$1\" > \"$2\"", 0},
  };
  for (const auto& c : cases) {
    use_encoder(script(c.name, c.before_pause + "\n" + slow_finish));
    cgi_result result = play("play_mp3=0011", {}, c.close_output_after);
    EXPECT_EQ(result.output, "") << c.name;
    EXPECT_EQ(
        messages("0011", "mp3"),
        (std::vector<std::string>{"Playing call 0011 as mp3.", "MP3 do not exist - creating...",
                                  "Error - Encodertask stopped: the request has ended."}))
        << c.name;
    EXPECT_FALSE(dir.exists("CALL0011.mp3")) << c.name;
    EXPECT_FALSE(temporary_left()) << c.name;
  }
}

// A download is the recording as playback sends it (WAV, or MP3 with an encoder), with the same
// checks, headers and parts, saved under a name of its day, minute and caller: letters the
// code page holds spelt in ASCII, and in UTF-8 beside them.
TEST_F(PlaybackTest, DownloadIsAnAttachmentNamedByDayMinuteAndCaller) {
  const std::string wav = binary_bytes(1000);
  struct {
    index_fields call;
    std::string file_name;  // ASCII, then UTF-8 as filename*= spells it
    std::string utf8_name;
  } cases[] = {
      {{.caller = "Anna M\x81ller", .date = "14.06.2025", .time = "13:05:41", .number = "0001"},
       "2025-06-14_1305_Anna-Mueller.wav",
       "2025-06-14_1305_Anna-M%C3%BCller.wav"},
      {{.caller = "", .number = "0002"},
       "2003-03-07_0905_unknown.wav",
       "2003-03-07_0905_unknown.wav"},
      {{.caller = "<\"Gro\xe1\"> & Co. ", .number = "0003"},
       "2003-03-07_0905_Gross-Co.wav",
       "2003-03-07_0905_Gro%C3%9F-Co.wav"},
      {{.caller = "+49301234567", .date = "2003-03-07", .time = "9.05", .number = "0004"},
       "20030307_905_+49301234567.wav",
       "20030307_905_+49301234567.wav"},
  };
  for (auto& c : cases) {
    c.call.rec_time = "5";
    add_call(dir, "", c.call);
    dir.write("CALL" + c.call.number + ".WAV", wav);
    const std::string head =
        "Content-type: audio/x-wav\r\nContent-Disposition: attachment; filename=\"" + c.file_name +
        "\"; filename*=UTF-8''" + c.utf8_name +
        "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nAccept-Ranges: "
        "bytes\r\n";
    EXPECT_EQ(play("download=" + c.call.number).output, head + "Content-Length: 1000\r\n\r\n" + wav)
        << c.call.caller;
    EXPECT_EQ(play("download=" + c.call.number, {{"HTTP_RANGE", "bytes=10-19"}}).output,
              "Status: 206 Partial Content\r\n" + head +
                  "Content-Range: bytes 10-19/1000\r\nContent-Length: 10\r\n\r\n" +
                  wav.substr(10, 10))
        << c.call.caller;
  }
  EXPECT_FALSE(
      action_messages(dir.path() + "ansamatweb.log", "Downloading call 0004 as wav.").empty());
  // With an encoder the MP3 is made and sent, named .mp3.
  use_encoder(counting_encoder());
  const std::string mp3 = play("download=0001").output;
  EXPECT_TRUE(
      mp3.starts_with("Content-type: audio/mp3\r\nContent-Disposition: attachment; "
                      "filename=\"2025-06-14_1305_Anna-Mueller.mp3\"; "
                      "filename*=UTF-8''2025-06-14_1305_Anna-M%C3%BCller.mp3\r\n"))
      << mp3.substr(0, 300);
  EXPECT_EQ(encoder_runs(), 1u);
  // What playback refuses, the download refuses: no call, no number, another target.
  for (const char* query : {"download=0099", "download=12", "download=../0"})
    EXPECT_TRUE(is_refusal_page(play(query).output)) << query;
  configure("limit_for_ip\r\n");
  dir.write("amw_limited.cfg", "192.168.1.20|Office\r\n");
  EXPECT_TRUE(is_refusal_page(play("download=0001").output));
}

}  // namespace
}  // namespace amw::test

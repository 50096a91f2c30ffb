// command_line_test.cpp: notify_command='s words, its placeholders, and the run's time limit.
#include "notify/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>

#include "notify/command_channel.h"
#include "platform/shell.h"

namespace amw {
namespace {

// The words a line becomes with these values, or its error; values that look like syntax
// ("%c", quotes, options, control bytes) stay data.
TEST(CommandLine, SplitsAndFillsInOrRefuses) {
  const placeholder_values values{
      "-rf \"x\" %c $(id);\r\n",    "0004", "25.12.2026", "09:14:00", "New message from X, 6 s",
      "http://h/cgi-bin/ansamatweb"};
  struct {
    std::string line;
    std::vector<std::string> words;  // empty when the line is wrong
    std::string error;               // a part of the message
  } cases[] = {
      {"apprise -vv --body=%c", {"apprise", "-vv", "--body=-rf \"x\" %c $(id);  "}, ""},
      {"  apprise   a  ", {"apprise", "a"}, ""},
      {"\"/opt/my tools/tell\" \"--title=%s at %t\"",
       {"/opt/my tools/tell", "--title=New message from X, 6 s at 09:14:00"},
       ""},
      {"tell x=\"\" \"\"", {"tell", "x=", ""}, ""},
      {"tell 100%%done %%c n=%n,%d,%l",
       {"tell", "100%done", "%c", "n=0004,25.12.2026,http://h/cgi-bin/ansamatweb"},
       ""},
      {"tell a\"b c\"d", {"tell", "ab cd"}, ""},
      {"tell %c", {}, "never at its start"},
      {"tell \"%c\"", {}, "never at its start"},
      {"tell%c x", {}, "program's word"},
      {"tell --x=%q", {}, "%q is no placeholder"},
      {"tell --x=50%", {}, "ends the line"},
      {"tell \"open", {}, "not closed"},
      {"tell $(id)", {"tell", "$(id)"}, ""},
  };
  for (const auto& c : cases) {
    auto split = split_command_line(c.line);
    if (c.words.empty()) {
      ASSERT_TRUE(std::holds_alternative<std::string>(split)) << c.line;
      EXPECT_NE(std::get<std::string>(split).find(c.error), std::string::npos)
          << c.line << ": " << std::get<std::string>(split);
    } else {
      ASSERT_TRUE(std::holds_alternative<std::vector<command_word>>(split))
          << c.line << ": " << std::get<std::string>(split);
      EXPECT_EQ(command_words(std::get<std::vector<command_word>>(split), values), c.words)
          << c.line;
    }
  }
  auto blank = split_command_line("   ");
  ASSERT_TRUE(std::holds_alternative<std::vector<command_word>>(blank));
  EXPECT_TRUE(std::get<std::vector<command_word>>(blank).empty());
}

// The environment holds PATH, HOME, LANG and the AMW_* values only, none with a control byte.
TEST(CommandLine, CleanEnvironment) {
  ::setenv("AMW_TEST_SECRET", "x", 1);
  command_values values;
  values.shown = {"Anna\r\nMüller", "0004", "25.12.2026", "09:14:00", "S", "L"};
  values.recording = "/d/CALL0004.WAV";
  values.transcript =
      "Hallo.\nRuf zur\xc3\xbc"
      "ck.";
  std::vector<std::string> entries = command_environment(values);
  std::vector<std::string> names;
  for (const std::string& entry : entries) {
    names.push_back(entry.substr(0, entry.find('=')));
    for (char c : entry) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << entry;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"PATH", "HOME", "LANG", "AMW_CALLER", "AMW_NUMBER",
                                             "AMW_DATE", "AMW_TIME", "AMW_SECONDS", "AMW_TARGET",
                                             "AMW_SUBJECT", "AMW_LINK", "AMW_RECORDING",
                                             "AMW_TRANSCRIPT", "AMW_NO_MESSAGE"}));
  EXPECT_EQ(entries[3], "AMW_CALLER=Anna  Müller");
  EXPECT_EQ(entries[12], "AMW_TRANSCRIPT=Hallo. Ruf zurück.");
  ::unsetenv("AMW_TEST_SECRET");
}

// The time limit ends the command and the child it left behind in its group; the exit
// status and a program that cannot start are told apart.
TEST(RunProgram, TimeLimitEndsTheGroupAndExitsAreTold) {
  char pattern[] = "/tmp/amw-run-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string pid_file = std::string(pattern) + "/child";
  command_streams streams{.watch_output = false, .hangup_stops = false};
  program_start slow{{"/bin/sh", "-c", "sleep 60 & echo $! > " + pid_file + "; trap '' TERM; wait"},
                     {"PATH=/usr/bin:/bin"},
                     std::chrono::milliseconds(300)};
  const auto started = std::chrono::steady_clock::now();
  command_result result = run_program(slow, streams);
  EXPECT_EQ(result.how, command_result::end::timed_out);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  pid_t child = 0;
  std::ifstream(pid_file) >> child;
  ASSERT_GT(child, 0);
  usleep(100 * 1000);
  EXPECT_NE(::kill(child, 0), 0) << "the command's child still runs";

  result = run_program({{"/bin/sh", "-c", "exit 75"}, {}, {}}, streams);
  EXPECT_EQ(result.how, command_result::end::exited);
  EXPECT_EQ(result.exit_code, 75);
  result = run_program({{"/nonexistent/tell"}, {}, {}}, streams);
  EXPECT_EQ(result.how, command_result::end::not_started);
  std::remove(pid_file.c_str());
  ::rmdir(pattern);
}

}  // namespace
}  // namespace amw

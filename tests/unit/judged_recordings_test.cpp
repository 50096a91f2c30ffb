// judged_recordings_test.cpp: the file of judged recordings, written, read and refused.
#include "store/judged_recordings.h"

#include <gtest/gtest.h>

#include "cgi/cgi_run.h"

namespace amw {
namespace {

// A caller's text may hold spaces, backslashes and any byte; the identity's separators are
// control bytes. Every label and reason comes back as it went.
TEST(JudgedRecordings, KeepsEveryJudgementByItsIdentity) {
  test::temp_dir dir;
  judged_recordings judged = {
      {"0007\x1f"
       "25.12.2026\x1f"
       "09:00:00\x1f"
       "Anna M\x81ller\x1f"
       "48044",
       {recording_label::no_message, recording_reason::tone, 4020, 0, 0}},
      {"0008\x1f"
       "25.12.2026\x1f"
       "09:01:00\x1f"
       "C:\\temp x\x1f"
       "9",
       {recording_label::message, recording_reason::speech, 61000, 1200, 59980}},
      {"0009\x1f\x1f\x1f\x1f"
       "1",
       {recording_label::no_message, recording_reason::short_speech, 900, 100, 400}},
      {"CALLX.IDX\x1f\x1f\x1f\x1f"
       "44",
       {recording_label::message, recording_reason::unreadable, 0, 0, 0}},
  };
  save_judged_recordings(dir.path(), judged);
  loaded_judgements loaded = read_judged_recordings(dir.path());
  EXPECT_FALSE(loaded.damaged);
  EXPECT_EQ(loaded.judged, judged);

  // Saved again with one more: the file is replaced whole.
  judged
      ["0010\x1f\x1f\x1f\x1f"
       "2"] = {recording_label::no_message, recording_reason::silence, 30000, 0, 0};
  save_judged_recordings(dir.path(), judged);
  EXPECT_EQ(read_judged_recordings(dir.path()).judged, judged);
  EXPECT_FALSE(dir.exists(".amw_judged.new"));
}

// A file cut short, or with a line of its own that is wrong, is read as nothing judged, so that
// the notifier judges anew rather than trust half a file.
TEST(JudgedRecordings, DamagedFilesReadAsNothingJudged) {
  const std::string good = "judged message speech 5000 100 4900 0001\\x1f\\x1f\\x1f\\x1f1\n";
  struct {
    const char* what;
    std::string content;
    bool damaged;
    size_t count;
  } cases[] = {
      {"whole", "amw_judged 1\n" + good + "end 1\n", false, 1},
      {"empty, whole", "amw_judged 1\nend 0\n", false, 0},
      {"no end", "amw_judged 1\n" + good, true, 0},
      {"end counts wrong", "amw_judged 1\n" + good + "end 2\n", true, 0},
      {"other header", "amw_judged 2\n" + good + "end 1\n", true, 0},
      {"lines after the end", "amw_judged 1\n" + good + "end 1\nend 1\n", true, 0},
      {"unknown label", "amw_judged 1\njudged maybe speech 1 0 0 x\nend 1\n", true, 0},
      {"unknown reason", "amw_judged 1\njudged message loud 1 0 0 x\nend 1\n", true, 0},
      {"negative length", "amw_judged 1\njudged message speech -1 0 0 x\nend 1\n", true, 0},
      {"no identity", "amw_judged 1\njudged message speech 1 0 0 \nend 1\n", true, 0},
      {"broken escape", "amw_judged 1\njudged message speech 1 0 0 a\\q\nend 1\n", true, 0},
      {"empty file", "", true, 0},
  };
  for (const auto& c : cases) {
    test::temp_dir dir;
    dir.write(std::string(judged_recordings_name), c.content);
    loaded_judgements loaded = read_judged_recordings(dir.path());
    EXPECT_EQ(loaded.damaged, c.damaged) << c.what;
    EXPECT_EQ(loaded.judged.size(), c.count) << c.what;
  }
  test::temp_dir none;
  loaded_judgements missing = read_judged_recordings(none.path());
  EXPECT_FALSE(missing.damaged);
  EXPECT_TRUE(missing.judged.empty());
}

}  // namespace
}  // namespace amw

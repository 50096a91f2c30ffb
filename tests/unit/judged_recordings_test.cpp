// judged_recordings_test.cpp: the file of judged recordings, written, read and refused.
#include "machine/judged_recordings.h"

#include <gtest/gtest.h>

#include "cgi/cgi_run.h"
#include "store/line_escape.h"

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

// Read for finding them, every judgement is found by its identity, and by its escaped text as
// the state escapes it; an identity escaped otherwise (\x41, \x1F) is found by the identity
// only, and the later of two lines of one identity counts.
TEST(JudgedRecordings, TheIndexFindsEveryJudgement) {
  test::temp_dir dir;
  judged_recordings judged;
  for (int i = 0; i < 300; ++i)
    judged[std::to_string(i) + "\x1f" + "25.12.2026\x1f" + "09:00:00\x1f" + "A \\ b\x1f" +
           std::to_string(i * 7)] = {i % 2 ? recording_label::message : recording_label::no_message,
                                     recording_reason::speech, i, 0, i};
  save_judged_recordings(dir.path(), judged);
  std::string text = dir.read(std::string(judged_recordings_name));
  const std::string odd = "judged message tone 1 0 0 9\\x1F\\x1f\\x1f\\x41\\x1f1\r\n";
  const std::string again = "judged no_message tone 2 0 0 9\\x1f\\x1f\\x1fA\\x1f1\r\n";
  text.replace(text.find("end "), std::string::npos, odd + again + "end 302\r\n");
  dir.write(std::string(judged_recordings_name), text);

  indexed_judgements read = read_judged_index(dir.path());
  ASSERT_FALSE(read.damaged);
  EXPECT_EQ(read.judged.size(), 302u);
  for (const auto& [identity, judgement] : judged) {
    const stored_judgement* found = read.judged.find(identity);
    ASSERT_TRUE(found) << identity;
    EXPECT_EQ(*found, judgement);
    EXPECT_TRUE(read.judged.holds_escaped(line_escaped(identity))) << identity;
  }
  const std::string nine =
      "9\x1f\x1f\x1f"
      "A\x1f"
      "1";
  ASSERT_TRUE(read.judged.find(nine));
  EXPECT_EQ(read.judged.find(nine)->length_ms, 2) << "the later line";
  EXPECT_TRUE(read.judged.holds_escaped("9\\x1f\\x1f\\x1fA\\x1f1"));
  EXPECT_FALSE(read.judged.holds_escaped("9\\x1f\\x1f\\x1fB\\x1f1"));
  EXPECT_FALSE(read.judged.find("9"));
  EXPECT_EQ(read.judged.all().at(nine).length_ms, 2);
  EXPECT_EQ(read.judged.all().size(), 301u);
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
      // Past the plain digits read by hand: from_chars decides, as it did.
      {"19 digits", "amw_judged 1\njudged message speech 1234567890123456789 0 0 x\nend 1\n", false,
       1},
      {"past the largest", "amw_judged 1\njudged message speech 9223372036854775808 0 0 x\nend 1\n",
       true, 0},
      {"a sign", "amw_judged 1\njudged message speech +1 0 0 x\nend 1\n", true, 0},
      {"no number", "amw_judged 1\njudged message speech 1  0 x\nend 1\n", true, 0},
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

// The check of escapes looks at sixteen bytes at a time: an escape, whole or broken, at every
// place of a block's edge and of the text's end is judged as unescaping the text judges it.
TEST(LineEscape, EscapesCheckedWholeAtEveryPlaceOfABlock) {
  const char* pieces[] = {R"(\\)", R"(\\x1f)", R"(\x1f)", R"(\x1F\\)", R"(\\\\\x0a)", R"(\)",
                          R"(\x)", R"(\x1)",   R"(\xg1)", R"(\q)",     R"(\X1f)",     R"(\\\)"};
  for (const char* piece : pieces)
    for (size_t before = 0; before <= 34; ++before)
      for (size_t after : {0, 1, 3, 17}) {
        const std::string text = std::string(before, 'a') + piece + std::string(after, 'b');
        EXPECT_EQ(escapes_whole(text), line_unescaped(text).has_value())
            << piece << " after " << before << " bytes, " << after << " after it";
      }
}

}  // namespace
}  // namespace amw

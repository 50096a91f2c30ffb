// call_transcripts_test.cpp: a call's transcript kept, read, refused and removed; the command's
// text made safe to keep.
#include "machine/call_transcripts.h"

#include <gtest/gtest.h>

#include <map>

#include "cgi/cgi_run.h"
#include "platform/io_error.h"
#include "text/utf8.h"

namespace amw {
namespace {

// Saves transcripts in a temporary directory and reads them back, then puts damaged files and a
// linked folder in their place, and last checks the repair of text on its own. The two identities
// shared here are five fields joined by 0x1f. Their literals break after each \x1f, as a digit
// right behind it would be read into the escape.
const std::string anna =
    "0007\x1f"
    "25.12.2026\x1f"
    "09:00:00\x1f"
    "Anna M\x81ller\x1f"
    "48044";
// The backslash in this identity must survive a file format that itself writes bytes as backslash
// escapes.
const std::string bert =
    "0008\x1f"
    "25.12.2026\x1f"
    "09:01:00\x1f"
    "C:\\temp x\x1f"
    "9";

// Every state comes back as it went, each call in its own file; saved again, it is replaced.
TEST(CallTranscripts, KeepsEachCallsTranscriptByItsIdentity) {
  test::temp_dir dir;
  const stored_transcript made{stored_transcript::state::made, 0, "",
                               "Hallo, hier ist Anna.\nRuf mich zur\xc3\xbc"
                               "ck.\n"};
  // The line break in the error has to come back too, though the file is built of lines.
  const stored_transcript failed{stored_transcript::state::failed, 1,
                                 "exit status 70: engine failed\nsecond line", ""};
  save_transcript(dir.path(), anna, made);
  save_transcript(dir.path(), bert, failed);
  EXPECT_EQ(read_transcript(dir.path(), anna), made);
  EXPECT_EQ(read_transcript(dir.path(), bert), failed);
  // One more digit in the last field, 480441 for 48044, makes another call, so nothing may be
  // found.
  EXPECT_EQ(read_transcript(dir.path(), anna + "1"), std::nullopt);

  const stored_transcript waiting{};
  save_transcript(dir.path(), anna, waiting);
  EXPECT_EQ(read_transcript(dir.path(), anna), waiting);

  std::map<std::string, stored_transcript> seen;
  for_each_transcript(dir.path(), [&](const std::string& identity, const stored_transcript& kept) {
    seen.emplace(identity, kept);
  });
  EXPECT_EQ(seen, (std::map<std::string, stored_transcript>{{anna, waiting}, {bert, failed}}));

  EXPECT_TRUE(remove_transcript(dir.path(), anna));
  EXPECT_FALSE(remove_transcript(dir.path(), anna));
  EXPECT_EQ(read_transcript(dir.path(), anna), std::nullopt);
  EXPECT_EQ(read_transcript(dir.path(), bert), failed);
}

// A file that is not whole, or not of this identity, reads as no transcript and is left alone.
TEST(CallTranscripts, DamagedOrForeignFilesReadAsNone) {
  // The doubled backslashes put the four characters \x1f into the file, not the byte 0x1f. This is
  // the file's second line, between the version and the state.
  const std::string escaped = "0007\\x1f25.12.2026\\x1f09:00:00\\x1fAnna M\\x81ller\\x1f48044";
  struct {
    const char* what;
    std::string content;
    bool read;
  } cases[] = {
      {"whole", "amw_transcript 1\n" + escaped + "\ntext\nHallo", true},
      {"another identity", "amw_transcript 1\n0009\\x1f\\x1f\\x1f\\x1f1\ntext\nHallo", false},
      {"another version", "amw_transcript 2\n" + escaped + "\ntext\nHallo", false},
      {"cut before the state", "amw_transcript 1\n" + escaped, false},
      {"unknown state", "amw_transcript 1\n" + escaped + "\ndone\nHallo", false},
      {"failed without runs", "amw_transcript 1\n" + escaped + "\nfailed  why\n", false},
      {"waiting with text", "amw_transcript 1\n" + escaped + "\nwaiting\nHallo", false},
      {"too long", "amw_transcript 1\n" + escaped + "\ntext\n" + std::string(20000, 'a'), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    test::temp_dir dir;
    // Every case lies under the file name that belongs to anna, so only the content can decide the
    // result.
    dir.write(std::string(transcripts_folder_name) + "/" + transcript_file_name(anna), c.content);
    EXPECT_EQ(read_transcript(dir.path(), anna).has_value(), c.read) << c.what;
    // Removal has to succeed just where reading did, so it too goes by the content and not by the
    // file name alone.
    EXPECT_EQ(remove_transcript(dir.path(), anna), c.read) << c.what;
  }
}

// A link planted for the folder is not written through.
TEST(CallTranscripts, RefusesAFolderThatIsNotADirectory) {
  test::temp_dir dir;
  dir.write("elsewhere/keep", "x");
  ASSERT_EQ(::symlink((dir.path() + "elsewhere").c_str(),
                      (dir.path() + std::string(transcripts_folder_name)).c_str()),
            0);
  EXPECT_THROW(save_transcript(dir.path(), anna, {}), io_error);
  // The exception alone would not show whether a file had already been created through the link.
  EXPECT_FALSE(dir.exists("elsewhere/" + transcript_file_name(anna)));
}

TEST(RepairedUtf8, KeepsTextAndLineEndsAndMakesTheRestSafe) {
  // The limit counts bytes: "ab" and a two-byte ü make 4, so a limit of 3 leaves "ab" rather than
  // half a character. Each byte of the overlong slash gets its own replacement character, two in
  // all.
  struct {
    const char* what;
    std::string in;
    size_t limit;
    std::string out;
  } cases[] = {
      {"umlauts",
       "Gr\xc3\xbc\xc3\x9f"
       "e\n",
       100,
       "Gr\xc3\xbc\xc3\x9f"
       "e\n"},
      {"a stray byte",
       "a\xff"
       "b",
       100,
       "a\xef\xbf\xbd"
       "b"},
      {"a sequence cut short", "a\xc3", 100, "a\xef\xbf\xbd"},
      {"an overlong slash", "\xc0\xaf", 100, "\xef\xbf\xbd\xef\xbf\xbd"},
      {"controls dropped, tab a space", "a\x1b[31mb\tc\r\n\x7f\xc2\x85", 100, "a[31mb c\n"},
      {"cut before a character", "ab\xc3\xbc", 3, "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(repaired_utf8(c.in, c.limit), c.out) << c.what;
}

}  // namespace
}  // namespace amw

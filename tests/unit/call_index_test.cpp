// call_index_test.cpp: index records as the answering machine writes them.
#include "machine/call_index.h"

#include <gtest/gtest.h>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw {
namespace {

TEST(CallIndex, ReadsTheEightLines) {
  test::temp_dir dir;
  dir.write("CALL0042.IDX", test::crlf_lines({"M\x81ller", "07.03.2003", "09:05:41", "12", "Privat",
                                              "CALL0042.WAV", "0", "0"}));
  auto record = read_call_record(dir.path() + "call0042.idx");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->caller, "M\x81ller");
  EXPECT_EQ(record->rec_time, "12");
  EXPECT_EQ(record->target, "Privat");
  EXPECT_FALSE(record->heard);
  EXPECT_TRUE(record->voice);
  EXPECT_EQ(record->call_number, "0042");
  EXPECT_EQ(kind_of(*record), call_kind::voice_record);
}

// Only the text "0" means not heard, and only "0" means voice; anything else, even an empty line,
// reads as heard or as not voice. The recording time is compared as text: with voice, "0" gives
// voice_call but "00" gives voice_record. Without voice, "0" gives data_call and other times give
// none.
TEST(CallIndex, FlagsAndKinds) {
  struct {
    std::string rec_time, heard, voice;
    bool is_heard, is_voice;
    call_kind kind;
  } cases[] = {
      {"0", "0", "0", false, true, call_kind::voice_call},
      {"00", "0", "0", false, true, call_kind::voice_record},
      {"", "", "", true, false, call_kind::none},
      {"0", "2", "1", true, false, call_kind::data_call},
      {"0", "1", "x", true, false, call_kind::data_call},
      {"5", "0", "1", false, false, call_kind::none},
  };
  for (const auto& c : cases) {
    test::temp_dir dir;
    dir.write("CALL0001.IDX",
              test::crlf_lines({"a", "b", "c", c.rec_time, "t", "CALL0001.WAV", c.heard, c.voice}));
    auto record = read_call_record(dir.path() + "CALL0001.IDX");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->heard, c.is_heard) << c.heard;
    EXPECT_EQ(record->voice, c.is_voice) << c.voice;
    EXPECT_EQ(kind_of(*record), c.kind) << c.rec_time << "/" << c.voice;
  }
}

// Reproduction: CALL10005.IDX, whose line 6 is CALL10005.WAV, was listed with the links of
// call 1000.
TEST(CallIndex, Line6NamesACallOnlyAsCallAndFourDigits) {
  struct {
    const char* line6;
    const char* call_number;
  } cases[] = {
      {"CALL0042.WAV", "0042"}, {"call0042.wav", "0042"}, {"CALL0042", "0042"},
      {"CALL0042.", "0042"},    {"CALL10005.WAV", ""},    {"CALL10005", ""},
      {"CALL004.WAV", ""},      {"CALL12", ""},           {"XXXX0042.WAV", ""},
      {"CALL00a2.WAV", ""},     {"CALL0042WAV", ""},      {"", ""},
  };
  // The file on disk is CALL0042.IDX in every case, so an empty result also shows that the number
  // is not taken from the index file's own name.
  for (const auto& c : cases) {
    test::temp_dir dir;
    dir.write("CALL0042.IDX", test::crlf_lines({"a", "b", "c", "5", "Privat", c.line6, "0", "0"}));
    auto record = read_call_record(dir.path() + "CALL0042.IDX");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->call_number, c.call_number) << '"' << c.line6 << '"';
  }
}

// Five lines are enough for a record: the missing ones read as empty, which makes the call heard
// and not voice. Only a file that is absent gives no record.
TEST(CallIndex, ShortAndMissingFiles) {
  test::temp_dir dir;
  dir.write("CALL0001.IDX", "a\r\nb\r\nc\r\n0\r\nPrivat\r\n");
  auto record = read_call_record(dir.path() + "CALL0001.IDX");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->file_name, "");
  EXPECT_EQ(record->call_number, "");
  EXPECT_TRUE(record->heard);
  EXPECT_FALSE(record->voice);
  EXPECT_FALSE(read_call_record(dir.path() + "CALL0002.IDX"));
}

// Line ends are normalised: the lone LF after d and the lone CR after t both come back as CR LF.
// The flags are normalised too: "2" counts as heard and toggles to 0, and the voice line "x"
// becomes 1. The ninth line and the 300-character caller must survive.
TEST(CallIndex, HeardFlagRewriteKeepsEveryOtherLine) {
  test::temp_dir dir;
  std::string long_caller(300, 'c');
  dir.write("call0007.idx",
            long_caller + "\r\nd\nt\r0\r\nPrivat\r\nCALL0007.WAV\r\n2\r\nx\r\nninth\r\n");
  ASSERT_TRUE(change_heard_flag(dir.path() + "CALL0007.IDX"));
  EXPECT_EQ(dir.read("call0007.idx"),
            long_caller + "\r\nd\r\nt\r\n0\r\nPrivat\r\nCALL0007.WAV\r\n0\r\n1\r\nninth\r\n");
  // The second call toggles the 0 just written to 1, and the rest, already normalised, stays the
  // same.
  ASSERT_TRUE(change_heard_flag(dir.path() + "CALL0007.IDX"));
  EXPECT_EQ(dir.read("call0007.idx"),
            long_caller + "\r\nd\r\nt\r\n0\r\nPrivat\r\nCALL0007.WAV\r\n1\r\n1\r\nninth\r\n");
  EXPECT_FALSE(dir.exists("CALL0007.IDX"));  // the name stays as it is on disk
  EXPECT_FALSE(change_heard_flag(dir.path() + "CALL0008.IDX"));
}

TEST(CallIndex, HeardFlagOfAShortFileAddsTheMissingLines) {
  test::temp_dir dir;
  dir.write("CALL0001.IDX", "a\r\nb\r\n");
  ASSERT_TRUE(change_heard_flag(dir.path() + "CALL0001.IDX"));
  EXPECT_EQ(dir.read("CALL0001.IDX"), "a\r\nb\r\n\r\n\r\n\r\n\r\n0\r\n1\r\n");
}

TEST(CallIndex, ScanInNameOrderOrdinaryFilesOnly) {
  test::temp_dir dir;
  for (std::string name : {"CALL0003.IDX", "CALL0001.IDX", "call0002.idx", "CALL0001.WAV",
                           ".CALL0004.IDX.new", "notes.txt"})
    dir.write(name, "");
  // Makes CALL0005.IDX a directory, which the scan must leave out despite its matching name.
  dir.write("CALL0005.IDX/x", "");
  name_list names = scan_call_index(dir.path());
  ASSERT_EQ(names.size(), 3u);
  // The order ignores case: plain byte order would put call0002.idx last.
  EXPECT_EQ(names[0], "CALL0001.IDX");
  EXPECT_EQ(names[1], "call0002.idx");
  EXPECT_EQ(names[2], "CALL0003.IDX");
}

// The listing reads through a small buffer of its own: records longer than it, and a CR LF
// split between two of its blocks, must read as they do alone.
TEST(CallIndex, EveryRecordOfADirectoryReadsAsItDoesAlone) {
  test::temp_dir dir;
  const std::string record_lines =
      test::crlf_lines({"a", "b", "c", "5", "Privat", "CALL0001.WAV", "0", "0"});
  dir.write("CALL0001.IDX", record_lines);
  // The extra first line shifts the others down by one, so the target is "5" and the file name
  // "Privat".
  dir.write("call0002.idx", std::string(5000, 'x') + "\r\n" + record_lines);
  // With 4095 characters before it, the CR is at offset 4095 and the LF at 4096, on either side of
  // a 4096-byte boundary.
  dir.write("CALL0003.IDX",
            std::string(4095, 'y') + "\r\n2\r\n3\r\n4\r\nFax\r\nCALL0003.WAV\r\n1\r\n0\r\n");
  dir.write("CALL0004.IDX", "short\r\n");
  dir.write("CALL0005.WAV", "");
  const std::vector<std::string> names = {"CALL0001.IDX", "call0002.idx", "CALL0003.IDX",
                                          "CALL0004.IDX"};
  size_t index = 0;
  for_each_call_record(dir.path(), [&](const call_record& record) {
    // Guards names[index] should the listing deliver more records than expected; the names are in
    // the order the records must arrive.
    ASSERT_LT(index, names.size());
    std::optional<call_record> alone = read_call_record(dir.path() + names[index]);
    ASSERT_TRUE(alone);
    EXPECT_EQ(record.caller, alone->caller) << names[index];
    EXPECT_EQ(record.call_date, alone->call_date) << names[index];
    EXPECT_EQ(record.target, alone->target) << names[index];
    EXPECT_EQ(record.file_name, alone->file_name) << names[index];
    EXPECT_EQ(record.heard, alone->heard) << names[index];
    EXPECT_EQ(record.voice, alone->voice) << names[index];
    ++index;
  });
  // Catches a listing that stops early or delivers nothing, which the checks inside the callback
  // would not notice.
  EXPECT_EQ(index, names.size());
}

TEST(CallIndex, CallNumbers) {
  for (std::string good : {"0000", "0042", "9999"}) EXPECT_TRUE(is_call_number(good)) << good;
  // Several of these are four characters long, so length alone does not decide: each character
  // must be a digit, with no sign, space, dot or backslash.
  for (std::string bad : {"", "042", "00420", "00a2", "0.42", "..\\1", "-001", " 001"})
    EXPECT_FALSE(is_call_number(bad)) << bad;
}

}  // namespace
}  // namespace amw

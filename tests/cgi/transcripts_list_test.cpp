// transcripts_list_test.cpp: what the transcription made of the recordings, as the calls list
// shows it, finds it and removes it with its call.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"
#include "machine/call_identity.h"
#include "machine/call_index.h"
#include "machine/call_transcripts.h"

namespace amw::test {
namespace {

namespace fs = std::filesystem;

const std::string anna_text =
    "Hallo, hier ist Anna.\nRuf mich bitte zur\xc3\xbc"
    "ck, es geht um die \xc3\x84rztin.";

stored_transcript made(const std::string& text) {
  return {.status = stored_transcript::state::made, .text = text};
}

class TranscriptsListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configure("");
    add_call(dir, "", {.caller = "Anna", .rec_time = "12", .number = "0001"});
    add_call(dir, "", {.caller = "Bernd", .rec_time = "5", .number = "0002"});
    add_call(dir, "", {.caller = "Carla", .rec_time = "7", .number = "0003"});
    add_call(dir, "", {.caller = "0301234567", .rec_time = "4", .number = "0004"});
    add_call(dir, "", {.caller = "Dora", .rec_time = "3", .number = "0005"});
    add_call(dir, "", {.caller = "Emil", .number = "0006"});  // no recording
    write_four_line_sort_rules(dir);
    transcribe("0001", made(anna_text));
    transcribe("0002", {.status = stored_transcript::state::waiting});
    transcribe(
        "0003",
        {.status = stored_transcript::state::failed, .runs = 2, .reason = "the command crashed"});
    transcribe("0004", made("<b>Tom & \"Jerry\"</b> kostet 5 \xe2\x82\xac"));
  }

  void configure(const std::string& extra_lines) { write_free_access_config(dir, extra_lines); }

  // The identity of a call of the directory, as the transcript is kept under it.
  std::string identity_of(const std::string& number, const std::string& subdir = "") const {
    const std::string directory = dir.path() + subdir;
    std::optional<call_record> record = read_call_record(directory + "CALL" + number + ".IDX");
    EXPECT_TRUE(record.has_value()) << number;
    return call_identity(*record, {}, recording_size(directory, *record));
  }

  void transcribe(const std::string& number, const stored_transcript& transcript,
                  const std::string& subdir = "") const {
    save_transcript(dir.path(), identity_of(number, subdir), transcript);
  }

  bool has_transcript_file(const std::string& identity) const {
    return fs::exists(transcripts_folder(dir.path()) + transcript_file_name(identity));
  }

  cgi_result run(const std::string& query, const std::string& body = "") const {
    cgi_result result = run_cgi({.program = "ansamatweb",
                                 .query = query,
                                 .environment = {{"ANSAMAT", dir.path()}},
                                 .body = body});
    EXPECT_EQ(result.exit_code, 0) << query << "\n" << result.errors;
    return result;
  }
  std::string list(const std::string& query = "") const { return run(query).output; }

  // The list after the filter form was sent with the search, every kind and target shown.
  std::string searched(const std::string& search) const {
    run("sorting=&display=voice&display=data&display=recvoice&target=All&order=oldest&rows=50"
        "&search=" +
        search);
    return list();
  }

  // The caller cell of a call's row; "(no row)" when the list does not show the call.
  static std::string caller_cell(const std::string& page, const std::string& number) {
    const size_t row = page.find("<tr id=\"call" + number + "\"");
    if (row == std::string::npos) return "(no row)";
    size_t cell = row;
    for (int skipped = 0; skipped < 4; ++skipped) cell = page.find("<td", cell + 1);
    return page.substr(cell, page.find("</td>", cell) + 5 - cell);
  }

  // The call numbers of the rows shown.
  static std::vector<std::string> rows(const std::string& page) {
    std::vector<std::string> numbers;
    for (size_t at = page.find("<tr id=\"call"); at != std::string::npos;
         at = page.find("<tr id=\"call", at + 1))
      numbers.push_back(page.substr(at + 12, 4));
    return numbers;
  }

  temp_dir dir;
};

TEST_F(TranscriptsListTest, TheRowShowsTheFirstLineAndOpensToTheWholeText) {
  const std::string page = list();
  EXPECT_EQ(caller_cell(page, "0001"),
            "<td>Anna<details class=\"transcript\"><summary title=\"Transcript (automatic)\">"
            "<span class=\"auto\">Transcript (automatic)</span> <span class=\"first\">Hallo, hier "
            "ist Anna.</span></summary><div class=\"text\">Hallo, hier ist Anna.<br>Ruf mich "
            "bitte zur&#252;ck, es geht um die &#196;rztin.</div></details></td>");
  // Markup in the text is text; a number keeps its links before the transcript.
  EXPECT_EQ(caller_cell(page, "0004"),
            "<td><a class=\"tel\" href=\"tel:0301234567\">0301234567</a><details "
            "class=\"transcript\"><summary title=\"Transcript (automatic)\"><span "
            "class=\"auto\">Transcript (automatic)</span> <span class=\"first\">&lt;b&gt;Tom "
            "&amp; &quot;Jerry&quot;&lt;/b&gt; kostet 5 &#8364;</span></summary><div "
            "class=\"text\">&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt; kostet 5 "
            "&#8364;</div></details></td>");
  // Waiting, failed, none, and a call without a recording: the caller alone, as ever.
  for (const auto& [number, cell] : std::map<std::string, std::string>{{"0002", "<td>Bernd</td>"},
                                                                       {"0003", "<td>Carla</td>"},
                                                                       {"0005", "<td>Dora</td>"},
                                                                       {"0006", "<td>Emil</td>"}})
    EXPECT_EQ(caller_cell(page, number), cell) << number;
  for (unsigned char byte : page) ASSERT_LT(byte, 0x80) << "the page is ASCII";
}

TEST_F(TranscriptsListTest, WithoutAMadeTranscriptThePageIsAsWithoutTheFolder) {
  fs::remove(transcripts_folder(dir.path()) + transcript_file_name(identity_of("0001")));
  fs::remove(transcripts_folder(dir.path()) + transcript_file_name(identity_of("0004")));
  const std::string with_waiting_and_failed = list();
  fs::remove_all(transcripts_folder(dir.path()));
  EXPECT_EQ(with_waiting_and_failed, list());
  // A file damaged, or naming another call, reads as none.
  transcribe("0001", made("Hallo"));
  const std::string file =
      std::string(transcripts_folder_name) + "/" + transcript_file_name(identity_of("0001"));
  for (const std::string damaged : {"amw_transcript 1\nanother call\ntext\nHallo",
                                    "amw_transcript 1\n", "amw_transcript 2\n"}) {
    dir.write(file, damaged);
    EXPECT_EQ(caller_cell(list(), "0001"), "<td>Anna</td>");
  }
}

TEST_F(TranscriptsListTest,
       ALongTranscriptIsShownWholeItsFirstLineTooAndInvalidBytesAsReplacement) {
  // 8 KiB: a first line of 3,000 umlauts, a second of the rest in plain letters.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "\xc3\xbc";
  text += "\n";
  text += std::string(transcript_limit - text.size(), 'x');
  transcribe("0005", made(text));
  const std::string cell = caller_cell(list(), "0005");
  size_t umlauts = 0;
  for (size_t at = cell.find("&#252;"); at != std::string::npos; at = cell.find("&#252;", at + 1))
    ++umlauts;
  EXPECT_EQ(umlauts, 6000u);  // in the first line and the whole text
  EXPECT_TRUE(cell.ends_with("&#252;<br>" + std::string(transcript_limit - 6001, 'x') +
                             "</div></details></td>"));
  // A file written by hand with bytes that are no UTF-8 and a control character.
  transcribe("0005", made("a\xff"
                          "b\x1b"
                          "c"));
  EXPECT_NE(caller_cell(list(), "0005").find("<span class=\"first\">a&#65533;bc</span>"),
            std::string::npos);
}

TEST_F(TranscriptsListTest, TheSearchFindsTheWordsOfTheTranscriptsCaseBlind) {
  struct {
    std::string search;  // as the form sends it
    std::vector<std::string> rows;
  } cases[] = {
      {"zur%C3%BCck", {"0001"}},
      {"%C3%84RZTIN", {"0001"}},  // Ä finds ä
      {"ZUR%C3%9CCK", {"0001"}},  // Ü finds ü
      {"arztin", {}},             // a does not find ä
      {"JERRY", {"0004"}},
      {"%3Cb%3E", {"0004"}},    // the text as it is, not its markup
      {"%E2%82%AC", {"0004"}},  // a character the code page lacks finds a transcript
      {"Anna", {"0001"}},       // the caller and the transcript: one row
      {"bernd", {"0002"}},      // the caller still found
      {"crashed", {}},          // a failure's reason is no text
      {"0301234567", {"0004"}},
  };
  for (const auto& c : cases) EXPECT_EQ(rows(searched(c.search)), c.rows) << c.search;
  // Only the text of made transcripts: the word of one that waits now is found no more.
  transcribe("0004", {.status = stored_transcript::state::waiting});
  EXPECT_EQ(rows(searched("JERRY")), std::vector<std::string>{});
  // Without the folder the search looks at the callers alone.
  fs::remove_all(transcripts_folder(dir.path()));
  EXPECT_EQ(rows(searched("zur%C3%BCck")), std::vector<std::string>{});
  EXPECT_EQ(rows(searched("Anna")), std::vector<std::string>{"0001"});
}

TEST_F(TranscriptsListTest, ALimitedClientSeesAndFindsOnlyTheTranscriptsOfItsTarget) {
  configure("limit_for_ip\r\n");
  dir.write("amw_limited.cfg", "192.168.1.20|Office\r\n");
  add_call(dir, "", {.caller = "Frieda", .rec_time = "6", .target = "Office", .number = "0007"});
  transcribe("0007", made("Der Termin am Montag"));
  const std::string page = list();
  EXPECT_EQ(rows(page), std::vector<std::string>{"0007"});
  EXPECT_NE(caller_cell(page, "0007").find("Der Termin am Montag"), std::string::npos);
  // The word of another target's transcript finds nothing, counts nothing and shows nothing.
  const std::string other = searched("hier+ist");
  EXPECT_EQ(rows(other), std::vector<std::string>{});
  EXPECT_NE(other.find("No calls"), std::string::npos);
  EXPECT_EQ(other.find("Anna"), std::string::npos);
  EXPECT_EQ(rows(searched("termin")), std::vector<std::string>{"0007"});
}

TEST_F(TranscriptsListTest, ADeleteForGoodRemovesTheTranscriptTheTrashcanKeepsIt) {
  const std::string anna = identity_of("0001");
  // Into the trashcan and back: the transcript stays and is shown in both.
  run("move_call=0001");
  ASSERT_TRUE(dir.exists("trash/CALL0001.IDX"));
  dir.write("trashcan.sem", "");
  EXPECT_NE(caller_cell(list(), "0001").find("Hallo, hier ist Anna."), std::string::npos);
  run("restore_call=0001");
  ASSERT_TRUE(dir.exists("CALL0001.IDX"));
  fs::remove(dir.path() + "trashcan.sem");
  EXPECT_NE(caller_cell(list(), "0001").find("Hallo, hier ist Anna."), std::string::npos);
  EXPECT_TRUE(has_transcript_file(anna));

  // Each way of deleting for good: the call's transcript goes, the others stay.
  transcribe("0005", made("Dora ruft an"));
  struct {
    std::string name, number;
    std::function<void()> delete_it;
  } cases[] = {
      {"in the trashcan", "0001",
       [&] {
         run("move_call=0001");
         dir.write("trashcan.sem", "");
         run("deletecall=0001");
         fs::remove(dir.path() + "trashcan.sem");
       }},
      {"several at once", "0004",
       [&] {
         run("move_call=0004");
         dir.write("trashcan.sem", "");
         run("", "several=delete_for_good&call=0004");
         fs::remove(dir.path() + "trashcan.sem");
       }},
      {"emptying the trashcan", "0005",
       [&] {
         run("move_call=0005");
         run("del_trash");
       }},
  };
  for (const auto& c : cases) {
    const std::string identity = identity_of(c.number);
    ASSERT_TRUE(has_transcript_file(identity)) << c.name;
    c.delete_it();
    EXPECT_FALSE(dir.exists("trash/CALL" + c.number + ".IDX")) << c.name;
    EXPECT_FALSE(has_transcript_file(identity)) << c.name;
  }
  EXPECT_TRUE(has_transcript_file(identity_of("0002")));
  EXPECT_TRUE(has_transcript_file(identity_of("0003")));

  // Without a trashcan the delete is for good at once.
  configure("trashcan_path=\r\n");
  const std::string carla = identity_of("0003");
  run("deletecall=0003");
  EXPECT_FALSE(dir.exists("CALL0003.IDX"));
  EXPECT_FALSE(has_transcript_file(carla));
  EXPECT_TRUE(has_transcript_file(identity_of("0002")));
}

}  // namespace
}  // namespace amw::test

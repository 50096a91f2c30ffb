// judged_calls_test.cpp: what amw_notify judged of the recordings, as the calls list and
// amw_status show it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"
#include "machine/call_identity.h"
#include "machine/call_index.h"
#include "machine/judged_recordings.h"

namespace amw::test {
namespace {

// Runs ansamatweb and amw_status on a temporary data directory and checks how stored judgements
// change what they show. The fixture writes the calls first and then a judgements file keyed by
// each call's identity, since that identity is computed from the index and recording on disk. Each
// test then requests a page or a status and looks for fragments of HTML or JSON in the output. A
// recording judged to hold no message gets its own label, drops out of the new-message count and
// can be hidden. Without a readable judgement it counts as a new message.
const std::string list_config =
    "cgi_exe_name_amweb=/cgi-bin/ansamatweb\r\n"
    "amw_user=owner\r\n"
    "amw_password=secret\r\n"
    "session_timeout=600\r\n"
    "html_body_line=<body>\r\n";

// "CALL0002" + ending, put together without a temporary that GCC 12 misreads.
std::string call_file(const std::string& number, const char* ending) {
  std::string name("CALL");
  name.append(number).append(ending);
  return name;
}

// The closing quote is part of the id, so a search for one number cannot match a longer number
// that starts with it.
std::string row_id(const std::string& number) {
  std::string id("id=\"call");
  id.append(number).push_back('"');
  return id;
}

// The length is 4000 ms for every call, whatever its index says. Call 0004 is still expected to
// show "3 sec.", so the seconds on the page come from the index's rec_time.
stored_judgement judged_as(recording_label label) {
  stored_judgement judgement;
  judgement.label = label;
  judgement.reason =
      label == recording_label::message ? recording_reason::speech : recording_reason::tone;
  judgement.length_ms = 4000;
  return judgement;
}

// Four unheard recordings: 0001 judged a message, 0002 judged none, 0003 not judged, 0004
// judged none but heard; and a voice call without a recording.
class JudgedCallsTest : public ::testing::Test {
 protected:
  // The calls must be written before judge(), which reads their index files back. Call 0005 keeps
  // the default rec_time "0" and so has no recording; 0003 is left out of the judgements on
  // purpose.
  void SetUp() override {
    write_web_config(dir, list_config);
    add_call(dir, "", {.caller = "caller-0001", .rec_time = "12", .number = "0001"});
    add_call(dir, "", {.caller = "caller-0002", .rec_time = "4", .number = "0002"});
    add_call(dir, "", {.caller = "caller-0003", .rec_time = "9", .number = "0003"});
    add_call(dir, "", {.caller = "caller-0004", .rec_time = "3", .number = "0004", .heard = "1"});
    add_call(dir, "", {.caller = "caller-0005", .number = "0005"});
    judge({{"0001", recording_label::message},
           {"0002", recording_label::no_message},
           {"0004", recording_label::no_message}});
  }

  // Keeps the judgements by the calls' identities, as amw_notify does.
  void judge(const std::vector<std::pair<std::string, recording_label>>& calls,
             const std::string& subdir = "") {
    judged_recordings judged;
    for (const auto& [number, label] : calls) {
      const std::string directory = dir.path() + subdir;
      std::optional<call_record> record = read_call_record(directory + call_file(number, ".IDX"));
      // A failed ASSERT leaves only judge(), before anything is saved; the calling test carries
      // on.
      ASSERT_TRUE(record.has_value()) << number;
      judged[call_identity(*record, call_file(number, ".IDX"),
                           recording_size(directory, *record))] = judged_as(label);
    }
    // Saved in the data directory itself even when subdir names the trashcan; subdir only says
    // where the calls are read from.
    save_judged_recordings(dir.path(), judged);
  }

  void forget_judgements() {
    std::string path = dir.path();
    path.append(judged_recordings_name);
    // The result is ignored, so calling this when the file is already gone does no harm.
    std::remove(path.c_str());
  }

  // Each request writes a session and sends its cookie, because list_config sets a login and
  // admits no address freely. status() sends no cookie.
  cgi_result list(const std::string& query = "") {
    return run_cgi({.program = "ansamatweb",
                    .query = query,
                    .environment = {{"ANSAMAT", dir.path()}, write_session(dir)}});
  }

  cgi_result status(const std::string& query) {
    return run_cgi(
        {.program = "amw_status", .query = query, .environment = {{"ANSAMAT", dir.path()}}});
  }

  // The RecTime cell of a call's row, and whether the row can still be played.
  static std::string rec_time_cell(const std::string& page, const std::string& number) {
    // Takes the first centred cell after the start of the row as the RecTime cell. The 5 is the
    // length of "</td>", so the result includes both tags.
    size_t row = page.find("<tr " + row_id(number));
    if (row == std::string::npos) return "(no row)";
    size_t cell = page.find("<td align=center", row);
    return page.substr(cell, page.find("</td>", cell) + 5 - cell);
  }
  static bool playable(const std::string& page, const std::string& number) {
    return page.find(std::string("?playwave=").append(number).append("\"")) != std::string::npos;
  }

  static std::string caption(const std::string& page) {
    // The 10 is the length of "</caption>". On a page without a caption, substr throws and the
    // test fails.
    size_t at = page.find("<caption>");
    return page.substr(at, page.find("</caption>", at) + 10 - at);
  }

  // GoogleTest builds a new fixture object for each test, so files changed in one test never reach
  // another.
  temp_dir dir;
};

TEST_F(JudgedCallsTest, ANoMessageRecordingIsLabelledPlainlyAndStillPlays) {
  const std::string page = list().output;
  struct row_case {
    std::string number, cell;
  } cases[] = {
      {"0001", "<td align=center><b>12 sec.</b></td>"},
      {"0002", "<td align=center class=\"nomessage\">No message, 4 sec.</td>"},
      {"0003", "<td align=center><b>9 sec.</b></td>"},  // not judged: as always
      {"0004", "<td align=center class=\"nomessage\">No message, 3 sec.</td>"},
  };
  for (const row_case& c : cases) {
    EXPECT_EQ(rec_time_cell(page, c.number), c.cell) << c.number;
    EXPECT_TRUE(playable(page, c.number)) << c.number;
  }
  // The unheard ones that hold a message or are not judged yet.
  EXPECT_EQ(caption(page), "<caption>2 new messages</caption>");
}

TEST_F(JudgedCallsTest, TheFilterBoxHidesThemAndIsKeptWithTheOtherFilters) {
  // Left open before the end of the tag, so that "><font" matches the unticked box and " checked>"
  // the ticked one.
  const std::string box = "<input type=checkbox name=hide value=\"nomessage\"";
  EXPECT_NE(list().output.find(box + "><font"), std::string::npos);
  EXPECT_NE(list("sorting=&display=voice&display=data&display=recvoice&hide=nomessage&target=All")
                .output.find("Status: 303"),
            std::string::npos);
  // The choice is kept in a file named after the client's address, which is why the next list()
  // needs no query to apply it.
  EXPECT_TRUE(dir.read("sortrule.sem.192.168.1.20").ends_with("list_hide_no_message=1\r\n"))
      << dir.read("sortrule.sem.192.168.1.20");
  const std::string page = list().output;
  EXPECT_NE(page.find(box + " checked>"), std::string::npos);
  // 0005 stays although it has no recording: only calls judged to hold no message are hidden.
  for (const std::string number : {"0001", "0003", "0005"})
    EXPECT_NE(page.find(row_id(number)), std::string::npos) << number;
  // 0004 is hidden too, although it has been heard.
  for (const std::string number : {"0002", "0004"})
    EXPECT_EQ(page.find(row_id(number)), std::string::npos) << number;
  // The same count as with the rows shown, since 0002 was not counted as new and 0004 is heard.
  EXPECT_EQ(caption(page), "<caption>2 new messages</caption>");
  // Set again without the box: shown again.
  list("sorting=&display=voice&display=data&display=recvoice&target=All");
  // A browser sends nothing for an unticked box, so a submission without hide= has to clear the
  // stored choice.
  EXPECT_NE(list().output.find(row_id("0002")), std::string::npos);
}

TEST_F(JudgedCallsTest, AFourLineRulesFileStillReadsAndHidesNothing) {
  write_four_line_sort_rules(dir);
  const std::string page = list().output;
  EXPECT_NE(page.find(row_id("0002")), std::string::npos);
  EXPECT_NE(page.find("<input type=checkbox name=hide value=\"nomessage\"><font"),
            std::string::npos);
}

TEST_F(JudgedCallsTest, WithoutAWholeJudgementsFileEveryCallLooksAsBefore) {
  // The empty string stands for no file at all, the other for a file that is present but damaged.
  for (const std::string damaged : {"", "amw_judged 1\r\njudged no_message tone 1 0 0 x\r\n"}) {
    forget_judgements();
    if (!damaged.empty()) dir.write(std::string(judged_recordings_name), damaged);
    const std::string page = list().output;
    EXPECT_EQ(rec_time_cell(page, "0002"), "<td align=center><b>4 sec.</b></td>");
    // 0001, 0002 and 0003 are unheard, and with no judgement to take 0002 out, all three count as
    // new.
    EXPECT_EQ(caption(page), "<caption>3 new messages</caption>");
    EXPECT_NE(status("json").output.find("\"new_messages\":3,\"no_message\":0,"),
              std::string::npos);
  }
}

TEST_F(JudgedCallsTest, StatusJsonCountsThemApartAndTheStatusLineStaysAsItWas) {
  // Taken while the judgements still exist, to be compared with the same line after they are
  // removed.
  const std::string line_before = status("").output;
  const std::string json = status("json").output;
  // Unheard are 0001, 0002 and 0003. Of these 0002 is judged no message, which leaves 2 new; 0004
  // is the one heard.
  EXPECT_NE(json.find("\"unheard\":3,\"new_messages\":2,\"no_message\":1,\"heard\":1,"),
            std::string::npos)
      << json;
  // The one-line status counts every unheard recording, judged or not.
  forget_judgements();
  EXPECT_EQ(status("").output, line_before);
  EXPECT_NE(status("json").output.find("\"unheard\":3,\"new_messages\":3,\"no_message\":0,"),
            std::string::npos);
}

TEST_F(JudgedCallsTest, AJudgementGoesWithItsCallIntoTheTrashcan) {
  // The same call in the trashcan: the judgement file stays in the data directory.
  add_call(dir, "trash/", {.caller = "caller-0007", .rec_time = "4", .number = "0007"});
  judge({{"0007", recording_label::no_message}}, "trash/");
  // 0007 is unheard, so only its judgement keeps it from counting as a new message here.
  EXPECT_NE(status("json&trashcan=yes").output.find("\"new_messages\":0,\"no_message\":1,"),
            std::string::npos);
  // This file's presence switches the calls list to the trashcan view; amw_status was asked for it
  // in the query instead.
  dir.write("trashcan.sem", "");
  EXPECT_EQ(rec_time_cell(list().output, "0007"),
            "<td align=center class=\"nomessage\">No message, 4 sec.</td>");
}

}  // namespace
}  // namespace amw::test

// call_link_test.cpp: a call's own link (the mail's) leads to the call's row in the calls list.
#include <gtest/gtest.h>

#include <string>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"
#include "machine/call_identity.h"
#include "machine/call_index.h"
#include "machine/call_link_id.h"

namespace amw::test {
namespace {

// The query of a location, between '?' and '#'; empty without one.
std::string query_of(const std::string& location) {
  const size_t start = location.find('?');
  if (start == std::string::npos) return {};
  return location.substr(start + 1, location.find('#') - start - 1);
}

const std::string gone_notice =
    "<p id=\"notice\" align=center><b>That call is no longer there: it was deleted or "
    "moved</b></p>";

class CallLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_web_config(dir, "cgi_exe_name_amweb=/cgi-bin/ansamatweb\r\nsession_timeout=600\r\n");
    // 120 messages, 0001 the oldest, each a minute after the one before.
    for (int n = 1; n <= 120; ++n) add_call(dir, "", message(n, "caller-" + number_text(n)));
  }

  static index_fields message(int n, const std::string& caller, const char* rec_time = "6") {
    return {.caller = caller,
            .time = "09:" + number_text(n).substr(2) + ":00",
            .rec_time = rec_time,
            .number = number_text(n)};
  }

  std::string page(const std::string& query) {
    return run_cgi({.program = "ansamatweb",
                    .query = query,
                    .environment = {{"ANSAMAT", dir.path()}, write_session(dir)}})
        .output;
  }

  // The call's own link as the mail gives it, read from the call's files as they are now.
  std::string link_query(const std::string& number) const {
    std::optional<call_record> record = read_call_record(dir.path() + "CALL" + number + ".IDX");
    EXPECT_TRUE(record.has_value());
    const std::string identity =
        call_identity(*record, number, recording_size(dir.path(), *record));
    return "call=" + number + "&id=" + call_link_id(identity);
  }

  void store_rules(const std::string& file) const { dir.write("sortrule.sem.192.168.1.20", file); }
  std::string stored_rules() const { return dir.read("sortrule.sem.192.168.1.20"); }

  temp_dir dir;
};

std::string rules(const std::string& kinds, const std::string& newest, const std::string& rows,
                  const std::string& search) {
  return crlf_lines({kinds, "list_voice_call=1", "list_data_call=1", "list_target=All",
                     "list_newest_first=" + newest, "list_rows=" + rows, "list_search=" + search,
                     "list_page=1", "list_hide_no_message=0"});
}

// The link answers 303 to the page that holds the call under the client's rules, at its row;
// that page has the row, and the rules are as they were.
TEST_F(CallLinkTest, LeadsToTheCallsPageUnderTheClientsSortRules) {
  struct {
    const char* what;
    std::string rules_file;  // empty: a new client, without a file
    std::string number, location;
  } cases[] = {
      {"a new client: 50 rows, newest first", "", "0016", "/cgi-bin/ansamatweb?page=3#call0016"},
      {"the newest call, on the first page", "", "0120", "/cgi-bin/ansamatweb?page=1#call0120"},
      {"four lines: every row, oldest first", four_line_sort_rules, "0016",
       "/cgi-bin/ansamatweb#call0016"},
      {"100 rows oldest first", rules("list_voice_record=1", "0", "100", ""), "0101",
       "/cgi-bin/ansamatweb?page=2#call0101"},
      // The search lets 0001-0099 through: 0016 is the 84th, newest first.
      {"a search counts the calls it lets through",
       rules("list_voice_record=1", "1", "50", "caller-00"), "0016",
       "/cgi-bin/ansamatweb?page=2#call0016"},
  };
  for (const auto& c : cases) {
    if (c.rules_file.empty())
      ::unlink((dir.path() + "sortrule.sem.192.168.1.20").c_str());
    else
      store_rules(c.rules_file);
    EXPECT_EQ(page(link_query(c.number)), see_other(c.location)) << c.what;
    const std::string shown = page(query_of(c.location));
    EXPECT_NE(shown.find("<tr id=\"call" + c.number + "\""), std::string::npos) << c.what;
    if (!c.rules_file.empty()) {
      EXPECT_EQ(stored_rules(), c.rules_file) << c.what;
    }
  }
}

// When the filter hides the call, the list says so, and its link shows the call with the filter
// cleared for that view only: at the call's page, the saved rules untouched.
TEST_F(CallLinkTest, ACallTheFilterHidesIsShownByTheNoticesLink) {
  struct {
    const char* what;
    std::string rules_file;
  } cases[] = {
      {"messages not listed", rules("list_voice_record=0", "1", "50", "")},
      {"a search that leaves it out", rules("list_voice_record=1", "1", "50", "Anna")},
  };
  for (const auto& c : cases) {
    store_rules(c.rules_file);
    const std::string query = link_query("0016");
    const std::string hidden = page(query);
    EXPECT_NE(hidden.find("<p id=\"notice\" align=center><b>Message from caller-0016, 07.03. "
                          "09:16, is hidden by the filter of the list.</b> <a class=\"answer\" "
                          "href=\"/cgi-bin/ansamatweb?call=0016&amp;id=" +
                          query.substr(query.find("id=") + 3) +
                          "&amp;show=all#call0016\">Show it</a></p>"),
              std::string::npos)
        << c.what;
    EXPECT_EQ(hidden.find("<tr id=\"call0016\""), std::string::npos) << c.what;

    const std::string shown = page(query + "&show=all");
    EXPECT_NE(shown.find("is shown with the filter cleared, for this view only."),
              std::string::npos)
        << c.what;
    // Newest first, 50 rows: 0016 is the 105th of 120, on page 3.
    EXPECT_NE(shown.find("<tr id=\"call0016\""), std::string::npos) << c.what;
    EXPECT_NE(shown.find("<b aria-current=\"page\">3</b>"), std::string::npos) << c.what;
    EXPECT_EQ(stored_rules(), c.rules_file) << c.what;
  }
}

// A link whose call is gone, or whose number now names another call, says so on the list.
TEST_F(CallLinkTest, ALinkToACallNoLongerThereSaysSo) {
  const std::string old_link = link_query("0016");
  struct {
    const char* what;
    std::string query;
    void (*change)(const temp_dir& dir);
  } cases[] = {
      {"deleted", old_link,
       [](const temp_dir& dir) { ::unlink((dir.path() + "CALL0016.IDX").c_str()); }},
      {"the number reused by the same caller within the minute", old_link,
       [](const temp_dir& dir) {
         add_call(dir, "", message(16, "caller-0016", "9"));
         dir.write("CALL0016.WAV", "RIFF....WAVE and more");
       }},
      {"a wrong id", "call=0016&id=0123456789abcdef", nullptr},
      {"no id", "call=0016", nullptr},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.change) c.change(dir);
    const std::string answer = page(c.query);
    EXPECT_NE(answer.find(gone_notice), std::string::npos) << c.what;
    EXPECT_EQ(answer.find("Status: 303"), std::string::npos) << c.what;
  }
  // A call moved to the trashcan and back keeps its link.
  SetUp();
  page("move_call=0016");
  page("restore_call=0016");
  ASSERT_TRUE(dir.exists("CALL0016.IDX"));
  EXPECT_EQ(page(old_link), see_other("/cgi-bin/ansamatweb?page=3#call0016"));
}

}  // namespace
}  // namespace amw::test

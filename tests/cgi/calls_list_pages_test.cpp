// calls_list_pages_test.cpp: order, pages, search and summary of the calls list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

// The sort rules file with every line, as the list reads it by position.
std::string rules_file(const std::string& kinds_and_target, const std::string& newest,
                       const std::string& rows, const std::string& search,
                       const std::string& page) {
  return kinds_and_target +
         crlf_lines({"list_newest_first=" + newest, "list_rows=" + rows, "list_search=" + search,
                     "list_page=" + page, "list_hide_no_message=0"});
}
const std::string every_kind =
    crlf_lines({"list_voice_record=1", "list_voice_call=1", "list_data_call=1", "list_target=All"});

// GoogleTest builds a new fixture object for each test, so a test starts with a directory of its
// own and no stored rules.
class CallsListPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_web_config(dir, "cgi_exe_name_amweb=/cgi-bin/ansamatweb\r\nsession_timeout=600\r\n");
  }

  // Runs the program once and returns its whole output, headers included, which is why a redirect
  // can be compared with see_other(). The session is written anew for the request. Since
  // map::insert keeps an entry that is already there, a session entry passed by the test would
  // win, while ANSAMAT is always set to the fixture's directory.
  std::string page(const std::string& query = "",
                   std::map<std::string, std::string> environment = {}) {
    environment["ANSAMAT"] = dir.path();
    environment.insert(write_session(dir));
    return run_cgi({.program = "ansamatweb", .query = query, .environment = environment}).output;
  }

  // A change (the form, a page link) answers with a redirect; the list the browser is sent to.
  std::string after(const std::string& change_query,
                    std::map<std::string, std::string> environment = {}) {
    // The answer to the change is dropped. The second run gets neither the query nor the extra
    // environment, so what it shows can come from the stored files alone.
    page(change_query, environment);
    return page();
  }

  // Call n gets the caller "caller-" and the same four digits as its call number, so 7 gives
  // caller-0007 in call 0007. They have no recording and count as voice calls, so the form's
  // display=voice keeps them in the list.
  void add_numbered_calls(int count) {
    for (int n = 1; n <= count; ++n)
      add_call(dir, "", {.caller = "caller-" + number_text(n), .number = number_text(n)});
  }

  // The rules file's name ends in the client's address: each address has its own rules. This is
  // the file of the main list; trashcan mode reads one of the same name under trash/.
  std::string stored_rules() const { return dir.read("sortrule.sem.192.168.1.20"); }
  // Writes the file past the form's checks, the way to get values into it that the form would
  // refuse or replace.
  void store_rules(const std::string& file) const { dir.write("sortrule.sem.192.168.1.20", file); }

  // The callers of the rows, in page order: the fourth cell of each row.
  static std::vector<std::string> callers(const std::string& page) {
    // Returns the cells as raw HTML, so expected callers must be written with their entities, such
    // as M&uuml;ller. The header row opens with a bare <tr> and is skipped by the blank in the
    // search text. Without a matching row the result is empty.
    std::vector<std::string> shown;
    const std::string row_start = "<tr ";  // a call's row, with its attributes
    for (size_t row = page.find(row_start); row != std::string::npos;
         row = page.find(row_start, row + 1)) {
      size_t cell = row;
      // Steps over picture, date and time to the caller. Just cells opened by a bare <td> count,
      // so a cell before the caller that gained an attribute would shift the result to the target.
      for (int n = 0; n < 4; ++n) cell = page.find("<td>", cell + 1);
      // The 4 is the length of "<td>", left out at the front and taken off the length again.
      shown.push_back(page.substr(cell + 4, page.find("</td>", cell) - cell - 4));
    }
    return shown;
  }

  // The lines of the range and page links above the table; empty without pages.
  static std::vector<std::string> page_links(const std::string& page) {
    // The search text includes the line break after the tag, so the first line returned is already
    // the range, such as "Calls 1&ndash;100 of 250 &nbsp;".
    const std::string start = "<p class=\"pages\" align=center>\r\n";
    size_t from = page.find(start);
    if (from == std::string::npos) return {};
    size_t to = page.find("</p>", from);
    std::vector<std::string> lines;
    std::string block = page.substr(from + start.size(), to - from - start.size());
    // The loop's start is a position and hides the string of the same name outside. A line counts
    // when a line break ends it; text after the last break would be dropped.
    for (size_t start = 0, end; (end = block.find("\r\n", start)) != std::string::npos;
         start = end + 2)
      lines.push_back(block.substr(start, end - start));
    return lines;
  }

  static std::string summary(const std::string& page) {
    // Expects a page with a caption; the 9 used below is the length of "<caption>".
    size_t from = page.find("<caption>");
    return page.substr(from + 9, page.find("</caption>") - from - 9);
  }

  temp_dir dir;
};

// The end is what follows the link on its line: " |" between links, nothing after Last.
std::string link(const std::string& label, int page, const std::string& end) {
  return "<a href=\"/cgi-bin/ansamatweb?page=" + std::to_string(page) + "\">" + label + "</a>" +
         end;
}

// A link that would lead nowhere: plain text, marked.
std::string off(const std::string& label, const std::string& end) {
  return "<span class=\"off\">" + label + "</span>" + end;
}

// The page numbers: "1", "2"... each a link but the current one.
std::string number(int page, int current) {
  // A page number gets no separator of its own; the expected lines put the blanks, the bar and the
  // &hellip; between the numbers.
  const std::string digits = std::to_string(page);
  return page == current ? "<b aria-current=\"page\">" + digits + "</b>" : link(digits, page, "");
}

TEST_F(CallsListPagesTest, OrderAndPages) {
  add_numbered_calls(250);
  struct {
    const char* what;
    std::string newest, rows, page;
    int first_caller, last_caller;
    std::vector<std::string> links;
  } cases[] = {
      {"first page",
       "0",
       "100",
       "1",
       1,
       100,
       {"Calls 1&ndash;100 of 250 &nbsp;", off("First", " |"), off("Previous", " |"),
        number(1, 1) + " " + number(2, 1) + " " + number(3, 1) + " |", link("Next", 2, " |"),
        link("Last", 3, "")}},
      {"a middle page",
       "0",
       "100",
       "2",
       101,
       200,
       {"Calls 101&ndash;200 of 250 &nbsp;", link("First", 1, " |"), link("Previous", 1, " |"),
        number(1, 2) + " " + number(2, 2) + " " + number(3, 2) + " |", link("Next", 3, " |"),
        link("Last", 3, "")}},
      {"the last page, short",
       "0",
       "100",
       "3",
       201,
       250,
       {"Calls 201&ndash;250 of 250 &nbsp;", link("First", 1, " |"), link("Previous", 2, " |"),
        number(1, 3) + " " + number(2, 3) + " " + number(3, 3) + " |", off("Next", " |"),
        off("Last", "")}},
      {"a page past the end shows the last",
       "0",
       "200",
       "9",
       201,
       250,
       {"Calls 201&ndash;250 of 250 &nbsp;", link("First", 1, " |"), link("Previous", 1, " |"),
        number(1, 2) + " " + number(2, 2) + " |", off("Next", " |"), off("Last", "")}},
      {"newest first",
       "1",
       "50",
       "2",
       200,
       151,
       {"Calls 51&ndash;100 of 250 &nbsp;", link("First", 1, " |"), link("Previous", 1, " |"),
        number(1, 2) + " " + number(2, 2) + " " + number(3, 2) + " " + number(4, 2) + " " +
            number(5, 2) + " |",
        link("Next", 3, " |"), link("Last", 5, "")}},
      {"newest first, last page",
       "1",
       "50",
       "5",
       50,
       1,
       {"Calls 201&ndash;250 of 250 &nbsp;", link("First", 1, " |"), link("Previous", 4, " |"),
        number(1, 5) + " &hellip; " + number(3, 5) + " " + number(4, 5) + " " + number(5, 5) + " |",
        off("Next", " |"), off("Last", "")}},
      {"newest first, all rows", "1", "0", "3", 250, 1, {}},
      {"oldest first, all rows", "0", "0", "1", 1, 250, {}},
  };
  for (const auto& c : cases) {
    store_rules(rules_file(every_kind, c.newest, c.rows, "", c.page));
    std::string shown = page();
    std::vector<std::string> rows = callers(shown);
    ASSERT_FALSE(rows.empty()) << c.what;
    EXPECT_EQ(rows.front(), "caller-" + number_text(c.first_caller)) << c.what;
    EXPECT_EQ(rows.back(), "caller-" + number_text(c.last_caller)) << c.what;
    EXPECT_EQ(rows.size(), size_t(std::abs(c.last_caller - c.first_caller) + 1)) << c.what;
    EXPECT_EQ(page_links(shown), c.links) << c.what;
    // The same links again below the last row.
    const std::string below = shown.substr(shown.find("</table>", shown.find("class=\"calls\"")));
    EXPECT_EQ(page_links(below), c.links) << c.what << ", below the rows";
  }
}

TEST_F(CallsListPagesTest, ChoicesComeFromTheFormAndPagesFromTheLinks) {
  add_numbered_calls(120);
  std::string shown =
      after("sorting=&display=voice&target=All+targets&order=newest&rows=50&search=CALLER-01");
  EXPECT_EQ(stored_rules(), rules_file(crlf_lines({"list_voice_record=0", "list_voice_call=1",
                                                   "list_data_call=0", "list_target=All"}),
                                       "1", "50", "CALLER-01", "1"));
  // Callers 0100 to 0120 hold "caller-01", newest first.
  EXPECT_EQ(callers(shown).front(), "caller-0120");
  EXPECT_EQ(callers(shown).size(), 21u);
  EXPECT_NE(shown.find(" <option value=\"newest\" selected>Newest first"), std::string::npos);
  EXPECT_NE(shown.find(" <option value=\"50\" selected>50"), std::string::npos);
  EXPECT_NE(shown.find("name=\"search\" size=12 value=\"CALLER-01\""), std::string::npos);

  // The page is in the address: "page=N" shows it and stores nothing; the older "listpage=N"
  // stores it and sends the browser to "page=N"; the form sets the first page again.
  page("sorting=&display=voice&target=All&order=oldest&rows=50&search=");
  const std::string stored = stored_rules();
  EXPECT_EQ(callers(page("page=3")).front(), "caller-0101");
  EXPECT_EQ(stored_rules(), stored);
  EXPECT_EQ(callers(page()).front(), "caller-0001");
  EXPECT_EQ(page("listpage=3"), see_other("/cgi-bin/ansamatweb?page=3"));
  EXPECT_EQ(callers(page()).front(), "caller-0101");
  EXPECT_TRUE(stored_rules().ends_with("list_page=3\r\nlist_hide_no_message=0\r\n"));
  // The address wins over the stored page; a page that is no number shows the stored one.
  EXPECT_EQ(callers(page("page=2")).front(), "caller-0051");
  EXPECT_EQ(callers(page("page=x")).front(), "caller-0101");
  EXPECT_EQ(page("listpage=x"), see_other("/cgi-bin/ansamatweb?page=1"));
  EXPECT_TRUE(stored_rules().ends_with("list_page=1\r\nlist_hide_no_message=0\r\n"));
  page("listpage=2", {{"HTTP_SEC_FETCH_SITE", "cross-site"}});
  EXPECT_TRUE(stored_rules().ends_with("list_page=1\r\nlist_hide_no_message=0\r\n"));
  page("sorting=&display=voice&target=All&order=oldest&rows=50&search=");
  EXPECT_TRUE(stored_rules().ends_with("list_page=1\r\nlist_hide_no_message=0\r\n"));

  // Rows the form does not offer mean all; a search with a line break is refused.
  page("sorting=&display=voice&target=All&order=up&rows=7");
  EXPECT_EQ(stored_rules(), rules_file(crlf_lines({"list_voice_record=0", "list_voice_call=1",
                                                   "list_data_call=0", "list_target=All"}),
                                       "0", "0", "", "1"));
  const std::string before = stored_rules();
  page("sorting=&display=data&target=All&order=oldest&rows=50&search=a%0D%0Alist_page%3D9");
  EXPECT_EQ(stored_rules(), before);
  // Decoded from UTF-8 like the target; a character code page 437 lacks, which only a
  // transcript can hold, is kept in UTF-8 in a tenth line, the code page's line left empty.
  const std::string euro =
      page("sorting=&display=data&target=All&order=oldest&rows=50&search=%E2%82%AC");
  EXPECT_EQ(euro.find("Refused"), std::string::npos);
  EXPECT_TRUE(stored_rules().ends_with(
      "list_search=\r\nlist_page=1\r\nlist_hide_no_message=0\r\nlist_search_utf8=\xE2\x82\xAC\r\n"))
      << stored_rules();
  const std::string listed = page();
  EXPECT_NE(listed.find("value=\"&#8364;\""), std::string::npos);
  EXPECT_TRUE(callers(listed).empty());
}

TEST_F(CallsListPagesTest, SearchFoldsCaseInTheCodePage) {
  // \x81, \x9a and \x84 are ü, Ü and ä in code page 437. A hex escape takes in every hex digit
  // that follows, so these literals work because the next letters, l, L and r, are none; a
  // following a to f would need the string split.
  add_call(dir, "", {.caller = "M\x81ller", .rec_time = "4", .target = "Office", .number = "0001"});
  add_call(dir, "", {.caller = "M\x9aLLER 0301234", .target = "Office", .number = "0002"});
  add_call(dir, "", {.caller = "Mueller", .target = "Office", .number = "0003"});
  // With voice set to 1 and no recording this is a data call, so the filter by kind has something
  // to keep apart from the voice calls.
  add_call(dir, "",
           {.caller = "M\x81ller data", .target = "Office", .number = "0004", .voice = "1"});
  add_call(dir, "", {.caller = "M\x81ller home", .target = "Privat", .number = "0005"});
  add_call(dir, "", {.caller = "M\x84rz 0301234", .target = "Office", .number = "0006"});
  const std::string kinds_all = "&display=voice&display=data&display=recvoice";
  // The queries carry UTF-8 and the records code page 437, so a hit needs both the conversion and
  // the case folding: %C3%9C is Ü and finds ü too, but not the "ue" of Mueller. In the combined
  // case, call 0001 drops out for its recording and 0005 for its target.
  struct {
    std::string query;
    std::vector<std::string> callers;
  } cases[] = {
      {"sorting=" + kinds_all + "&target=All&order=oldest&rows=all&search=m%C3%9Cller",
       {"M&uuml;ller", "M&Uuml;LLER 0301234", "M&uuml;ller data", "M&uuml;ller home"}},
      {"sorting=" + kinds_all + "&target=All&order=oldest&rows=all&search=%C3%84",
       {"M&auml;rz 0301234"}},
      {"sorting=" + kinds_all + "&target=All&order=oldest&rows=all&search=0301234",
       {"M&Uuml;LLER 0301234", "M&auml;rz 0301234"}},
      {"sorting=" + kinds_all + "&target=All&order=oldest&rows=all&search=MUELLER", {"Mueller"}},
      // Combined with the kinds and the target.
      {"sorting=&display=voice&display=data&target=Office&order=newest&rows=50&search=%C3%BC",
       {"M&uuml;ller data", "M&Uuml;LLER 0301234"}},
      {"sorting=&display=recvoice&target=Office&order=oldest&rows=all&search=%C3%BCLL",
       {"M&uuml;ller"}},
      {"sorting=" + kinds_all + "&target=Privat&order=oldest&rows=all&search=nobody", {}},
  };
  // The search for nobody must stay the last case, since the check below reads the text it left in
  // the stored rules.
  for (const auto& c : cases) EXPECT_EQ(callers(after(c.query)), c.callers) << c.query;
  // The search text is shown in the form as the page shows callers.
  EXPECT_NE(page().find("value=\"nobody\""), std::string::npos);
  // Stores Ü and a less-than sign; the next request must show both escaped inside the value
  // attribute.
  page("sorting=" + kinds_all + "&target=All&order=oldest&rows=all&search=%C3%9C%3C");
  EXPECT_NE(page().find("value=\"&#220;&lt;\""), std::string::npos);
}

// A search too long for its line is told at its field in the form, which shows what was sent
// (the text typed, the order and rows chosen); the stored rules stay. Its room is counted in
// characters: 243 of them fit the line, each two bytes of UTF-8 or not.
TEST_F(CallsListPagesTest, RefusedSearchIsToldAtItsFieldWithTheTextKept) {
  add_numbered_calls(3);
  store_rules(rules_file(every_kind, "0", "0", "", "1"));
  const std::string stored = stored_rules();
  std::string too_long = "5+", typed = "5 ";
  for (int i = 0; i < 242; ++i) too_long += "%C3%A9", typed += "&#233;";
  std::string shown =
      page("sorting=&display=voice&target=All+targets&order=newest&rows=100&search=" + too_long);
  EXPECT_NE(shown.find("<label for=\"search\"><font size=1>Search caller</font></label><br>\r\n"
                       "<font id=\"search-refusal\" class=\"refusal\" color=red><b>Refused: the "
                       "value of search does not fit its line of 255 characters. "
                       "Nothing was changed.</b></font><br>\r\n"
                       "<input type=search id=\"search\" name=\"search\" size=12 "
                       "aria-invalid=\"true\" aria-describedby=\"search-refusal\" autofocus "
                       "value=\"" +
                       typed + "\"></td>"),
            std::string::npos);
  EXPECT_NE(shown.find(" <option value=\"newest\" selected>Newest first"), std::string::npos);
  EXPECT_NE(shown.find(" <option value=\"100\" selected>100"), std::string::npos);
  EXPECT_NE(shown.find("<nav>"), std::string::npos);
  EXPECT_EQ(callers(shown).size(), 3u);
  EXPECT_EQ(stored_rules(), stored);
  // One character less fits, kept in the code page.
  page("sorting=&display=voice&target=All&order=newest&rows=100&search=" +
       too_long.substr(0, too_long.size() - 6));
  EXPECT_TRUE(stored_rules().ends_with("list_search=5 " + std::string(241, '\x82') +
                                       "\r\nlist_page=1\r\nlist_hide_no_message=0\r\n"));
}

// The links of a page's changes carry its number, and so does the redirect after each change,
// so the browser comes back to the page it was on: Back and reload show it too.
TEST_F(CallsListPagesTest, ChangesComeBackToThePageShown) {
  add_numbered_calls(120);
  add_call(dir, "", {.caller = "recording", .rec_time = "5", .number = "0121", .heard = "0"});
  store_rules(rules_file(every_kind, "0", "50", "", "1"));
  std::string third = page("page=3");
  EXPECT_NE(third.find("href=\"/cgi-bin/ansamatweb?move_call=0101&amp;page=3\">"),
            std::string::npos);
  EXPECT_NE(third.find("href=\"/cgi-bin/ansamatweb?change=0121&amp;page=3\">"), std::string::npos);
  struct {
    std::string query, location;
  } cases[] = {
      {"change=0121&page=3", "/cgi-bin/ansamatweb?page=3#call0121"},
      {"move_call=0101&page=3", "/cgi-bin/ansamatweb?moved=0101&page=3#notice"},
      {"restore_call=0101&page=3", "/cgi-bin/ansamatweb?restored=0101&page=3#call0101"},
      {"change=0121&page=%3Cb%3E", "/cgi-bin/ansamatweb#call0121"},  // no number: no page
  };
  for (const auto& c : cases) EXPECT_EQ(page(c.query), see_other(c.location)) << c.query;
  // The notice's page is the page shown.
  EXPECT_EQ(callers(page("moved=0101&page=3")).front(), "caller-0101");
  // The question asked from page 3 leads back there, Yes and No alike.
  dir.write("trash/.keep", "");
  write_web_config(dir,
                   "session_timeout=600\r\ncgi_exe_name_amweb=/cgi-bin/ansamatweb\r\n"
                   "trashcan_path=\r\n");
  std::string question = page("askdelete=0101&page=3");
  EXPECT_NE(question.find("<input type=hidden name=\"page\" value=\"3\">"), std::string::npos);
  EXPECT_NE(question.find("href=\"/cgi-bin/ansamatweb?page=3\" autofocus>No</a>"),
            std::string::npos);
  EXPECT_EQ(page("deletecall=0101&page=3"), see_other("/cgi-bin/ansamatweb?page=3"));
}

TEST_F(CallsListPagesTest, TrashcanPagesOnItsOwn) {
  add_numbered_calls(3);
  // 61 calls, numbered 10 to 70, make two pages of 50, while the main list has just three calls.
  for (int n = 10; n <= 70; ++n)
    add_call(dir, "trash/", {.caller = "caller-" + number_text(n), .number = number_text(n)});
  page("sorting=&display=voice&target=All&order=oldest&rows=50&search=");
  // The presence of this file switches the program to trashcan mode; its content is empty.
  dir.write("trashcan.sem", "");
  store_rules(rules_file(every_kind, "1", "50", "caller-00", "1"));
  // Differs from the main list's file in page and search, so the page shown tells which file was
  // read. Newest first, page 1 holds 70 down to 21 and page 2 the other 11 calls, from 20 down to
  // 10.
  dir.write("trash/sortrule.sem.192.168.1.20", rules_file(every_kind, "1", "50", "", "2"));
  std::string shown = page();
  EXPECT_EQ(callers(shown).front(), "caller-0020");
  EXPECT_EQ(page_links(shown).front(), "Calls 51&ndash;61 of 61 &nbsp;");
  EXPECT_EQ(dir.read("sortrule.sem.192.168.1.20"),
            rules_file(every_kind, "1", "50", "caller-00", "1"));
}

TEST_F(CallsListPagesTest, SummaryCountsTheNewMessagesTheClientMaySee) {
  add_call(dir, "", {.rec_time = "5", .target = "Office", .number = "0001", .heard = "0"});
  add_call(dir, "", {.rec_time = "5", .target = "Office", .number = "0002", .heard = "1"});
  add_call(dir, "", {.rec_time = "5", .target = "Privat", .number = "0003", .heard = "0"});
  add_call(dir, "", {.rec_time = "0", .target = "Privat", .number = "0004", .heard = "0"});
  EXPECT_EQ(summary(page()), "2 new messages");
  // The filter narrows the rows, not the summary: the count says what is new.
  store_rules(rules_file(crlf_lines({"list_voice_record=0", "list_voice_call=1", "list_data_call=0",
                                     "list_target=Office"}),
                         "0", "50", "x", "1"));
  std::string shown = page();
  EXPECT_EQ(summary(shown), "2 new messages");
  EXPECT_EQ(page_links(shown).front(), "No calls");
  // A client with limited access learns only of its own targets' calls.
  write_web_config(dir, "session_timeout=600\r\nlimit_for_ip\r\n");
  dir.write("amw_limited.cfg", "192.168.1.20|Privat\r\n");
  EXPECT_EQ(summary(page()), "1 new message");
  dir.write("amw_limited.cfg", "192.168.1.20|Nowhere\r\n");
  EXPECT_EQ(summary(page()), "No new messages");
}

TEST_F(CallsListPagesTest, ChoiceLinesThatAreMissingOrDamagedGiveTheDefaults) {
  // More calls than the 50 rows of a page, so the row count tells a page of 50 from the whole
  // list.
  add_numbered_calls(60);
  // A bad value costs its own line only: rows "7" falls back to all 60 calls, yet newest first is
  // kept and 0060 leads. Had "2x" been read as 2, the page would start with caller-0051 and hold
  // 10 rows.
  struct {
    const char* what;
    std::string file;
    size_t rows;
    std::string first;
  } cases[] = {
      {"the four lines of the older file", every_kind, 60, "caller-0001"},
      {"rows not offered", rules_file(every_kind, "1", "7", "", "1"), 60, "caller-0060"},
      {"page 0", rules_file(every_kind, "0", "50", "", "0"), 50, "caller-0001"},
      {"page not a number", rules_file(every_kind, "0", "50", "", "2x"), 50, "caller-0001"},
      {"page too large", rules_file(every_kind, "0", "50", "", "99999999999999999999"), 50,
       "caller-0001"},
      {"lines cut short", every_kind + crlf_lines({"list_newest", "list_rows="}), 60,
       "caller-0001"},
  };
  for (const auto& c : cases) {
    store_rules(c.file);
    std::vector<std::string> rows = callers(page());
    EXPECT_EQ(rows.size(), c.rows) << c.what;
    EXPECT_EQ(rows.front(), c.first) << c.what;
  }
}

}  // namespace
}  // namespace amw::test

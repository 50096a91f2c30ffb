// calls_log_test.cpp: the calls log page of ansamatweb, with and without its text filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

// The page must begin with exactly these bytes, since body_of checks them with starts_with. The
// "<body>" line is the html_body_line value that configure writes, so the two have to change
// together.
const std::string page_start =
    html_page_header +
    crlf_lines({"<!DOCTYPE html>", "<html lang=\"en\">", "<head>",
                " <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
                " <title>AnsaMat-(Web)-Calls-List</title>", "</head>", "<body>", "<header>",
                "<B>AnsaMatWeb</B> - v0.5a<BR>", "<hr size=1 noshade>", "</header>"});
// Marks where the menu bar stops. The tests cut the output just after its first occurrence, so the
// menu itself is not compared but everything behind it is.
const std::string menu_end =
    "</tr></table>\r\n</nav>\r\n<main>\r\n<h1 class=\"heading\">Calls Log</h1>\r\n";

// The tests pick lines by index, so new lines belong at the end and must not contain a text that a
// filter case searches for. "Busy" stands in 0, 5 and 8, with "busy" in 2 as the near miss; 3 and
// 4 differ by a space against a plus; 1 and 6 hold characters that HTML must escape.
const std::vector<std::string> calls_log = {
    "01.02.2003 10:00:01 Busy 0301234",      "01.02.2003 10:05:00 Call from <0301234> & recorded",
    "01.02.2003 11:00:00 busy 0401",         "01.02.2003 12:00:00 two words in a line",
    "01.02.2003 12:30:00 two+words as sent", "02.02.2003 08:00:00 Busy again",
    "02.02.2003 09:00:00 A&B port",          "02.02.2003 09:30:00 nothing",
    "03.02.2003 10:00:00 Busy third",        "03.02.2003 11:00:00 end",
};

// The rows of the given lines: unshaded, shaded, unshaded...
std::string rows(const std::vector<std::string>& cells) {
  // Cells go in as they are, so callers pass text that is already escaped.
  std::string text;
  bool shaded = false;
  for (const std::string& cell : cells) {
    text += (shaded ? "<tr><td bgcolor=#E0E0E0>&#160;" : "<tr><td>&#160;") + cell +
            "&#160;</td></tr>\r\n";
    shaded = !shaded;
  }
  return text;
}

// What follows the menu bar: heading, filter form showing the value, the table.
std::string page_body(const std::string& heading, const std::string& value,
                      const std::string& table_rows) {
  const std::string indent(50, ' ');
  // The value is put in unescaped, so callers hand over the HTML form. With empty table_rows the
  // table tags still appear, with nothing between them.
  return crlf_lines({"<center><h2>" + heading + "</h2></center>", "<p><center>",
                     "<form action=\"/cgi-bin/ansamatweb\" method=get accept-charset=\"utf-8\"> "
                     "<font size=2> ",
                     indent + "<input type=hidden name=\"callslog\" value=\"\">",
                     "  <label for=\"listonly\">List all entry's with this string only:</label> "
                     "&#160; <input id=\"listonly\" type=text name=\"listonly\" value=\"" +
                         value + "\">",
                     indent + "<input type=submit value=\"Set\">",
                     indent + "<input type=reset value=\"Clear\">", "</font></form> <p>",
                     "<table class=\"log\" align=center border=1 cellspacing=0 cellpadding=0>"}) +
         table_rows + "</table>\r\n</main>\r\n";
}

class CallsLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configure("amw_calls_log=" + dir.path() + "calls.log");
    dir.write("calls.log", crlf_lines(calls_log));
  }
  // Takes the complete setting without its line end, which is added here. Tests call it again
  // after SetUp to point the program at another log.
  void configure(const std::string& calls_log_line) {
    write_web_config(dir,
                     "free_access_for_ip=192.168.1.20\r\n"
                     "cgi_exe_name_amweb=/cgi-bin/ansamatweb\r\n"
                     "html_body_line=<body>\r\nhtml_table_color=#E0E0E0\r\n" +
                         calls_log_line + "\r\n");
  }

  // The page after the menu bar; the frame before it is checked on the way.
  std::string body_of(const std::string& query) {
    // Some tests call this twice. Emptying the program's log first lets the check below find
    // exactly one display message, the one from this run.
    write_file(dir.path() + "ansamatweb.log", "");
    cgi_result result = run_cgi(
        {.program = "ansamatweb", .query = query, .environment = {{"ANSAMAT", dir.path()}}});
    // These are EXPECT checks because the ASSERT macros return without a value and cannot be used
    // in a function that returns a string.
    EXPECT_EQ(result.exit_code, 0) << query;
    EXPECT_TRUE(result.output.starts_with(page_start)) << query;
    EXPECT_EQ(action_messages(dir.path() + "ansamatweb.log", "Display calls log file."),
              (std::vector<std::string>{"Display calls log file."}))
        << query;
    // Without the marker the whole output is returned, so the caller's comparison fails and prints
    // the page.
    size_t menu = result.output.find(menu_end);
    return menu == std::string::npos ? result.output : result.output.substr(menu + menu_end.size());
  }

  temp_dir dir;
};

TEST_F(CallsLogTest, EveryLineEscapedInAlternatingRowsWithoutAFilter) {
  std::vector<std::string> shown = calls_log;
  shown[1] = "01.02.2003 10:05:00 Call from &lt;0301234&gt; &amp; recorded";
  shown[6] = "02.02.2003 09:00:00 A&amp;B port";
  EXPECT_EQ(body_of("callslog"), page_body("calls.log", "", rows(shown)));
  // A line longer than 255 characters is shown with its first 255.
  dir.write("calls.log", std::string(300, 'x') + "\r\nlast");
  // The remaining 45 characters are dropped, not carried into a second row, and "last" gets its
  // row although no line end follows it.
  EXPECT_EQ(body_of("callslog"), page_body("calls.log", "", rows({std::string(255, 'x'), "last"})));
}

TEST_F(CallsLogTest, FilterIsDecodedMatchedWithCaseAndShownAgainEscaped) {
  struct {
    std::string query;
    std::string shown_value;
    std::vector<std::string> cells;
  } cases[] = {
      // Three matches among ten lines: unshaded, shaded, unshaded; "busy" does not match.
      {"callslog=&listonly=Busy", "Busy", {calls_log[0], calls_log[5], calls_log[8]}},
      {"callslog=&listonly=two+words", "two words", {calls_log[3]}},
      {"callslog=&listonly=two%2Bwords", "two+words", {calls_log[4]}},
      {"callslog=&listonly=A%26B", "A&amp;B", {"02.02.2003 09:00:00 A&amp;B port"}},
      {"callslog=&listonly=%3C0301234%3E",
       "&lt;0301234&gt;",
       {"01.02.2003 10:05:00 Call from &lt;0301234&gt; &amp; recorded"}},
      {"callslog=&listonly=%22%27", "&quot;&#39;", {}},
      {"callslog=&listonly=not+there", "not there", {}},
      // A text that no line can hold is refused: no rows, an empty field.
      {"callslog=&listonly=Busy%0A", "", {}},
      {"callslog=&listonly=%00", "", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(body_of(c.query), page_body("calls.log", c.shown_value, rows(c.cells))) << c.query;
  // An empty filter, and any query without "listonly", show every line.
  EXPECT_EQ(body_of("callslog=&listonly="), body_of("callslog"));
  // Extra characters straight after "callslog" still lead to the same page.
  EXPECT_EQ(body_of("callslogXYZ"), body_of("callslog"));
}

// A filter text the code page cannot hold is refused inside the form, above its field, which
// keeps what was typed; no line is listed.
TEST_F(CallsLogTest, RefusedFilterIsToldInTheFormWithTheTextKept) {
  // Run directly instead of through body_of, so the exit code, the page start and the display
  // message are not checked here.
  cgi_result result = run_cgi({.program = "ansamatweb",
                               .query = "callslog=&listonly=5+%E2%82%AC+%3Cb%3E",
                               .environment = {{"ANSAMAT", dir.path()}}});
  const std::string refusal =
      "Refused: the value of listonly holds a character that code page 437 lacks. Nothing was "
      "changed.";
  // "%E2%82%AC" is the UTF-8 form of U+20AC, the euro sign, which is 8364 in decimal. It comes
  // back as a numeric reference, while the plus signs turn into spaces.
  std::string expected = page_body("calls.log", "5 &#8364; &lt;b&gt;", "");
  expected.insert(expected.find("  <label for=\"listonly\">"),
                  "<font class=\"refusal\" color=red><b>" + refusal + "</b></font><br>\r\n");
  const size_t menu = result.output.find(menu_end);
  // This has to stop the test: adding the marker's length to npos would wrap round to a small
  // offset and compare the wrong part of the page.
  ASSERT_NE(menu, std::string::npos);
  EXPECT_EQ(result.output.substr(menu + menu_end.size()), expected);
  EXPECT_EQ(logged_messages(dir.path() + "ansamatweb.log").back(), refusal);
}

TEST_F(CallsLogTest, CallsLogThatCannotBeOpenedEndsThePageWithOneLine) {
  // The heading is still printed, because body_of cuts behind it; the message then takes the place
  // of both form and table, and the exit code stays 0.
  for (const std::string& name : {dir.path() + "missing.log", dir.path() + "trash"}) {
    configure("amw_calls_log=" + name);
    EXPECT_EQ(body_of("callslog"), "Cant open " + name + " !\r\n</main>\r\n") << name;
  }
}

TEST_F(CallsLogTest, ConfiguredNameWithBackslashesAndTheEmptyName) {
  // Every separator is turned round, yet the file must still be found, and the heading shows only
  // the last part of the path.
  std::string dos_name = dir.path() + "calls.log";
  for (char& c : dos_name)
    if (c == '/') c = '\\';
  configure("amw_calls_log=" + dos_name);
  dir.write("calls.log", "one line\r\n");
  EXPECT_EQ(body_of("callslog"), page_body("calls.log", "", rows({"one line"})));
  // An empty name is not reported as a file that cannot be opened: the form appears with an empty
  // heading and a table without rows.
  configure("amw_calls_log=");
  EXPECT_EQ(body_of("callslog"), page_body("", "", ""));
}

}  // namespace
}  // namespace amw::test

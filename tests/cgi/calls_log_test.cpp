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

// The form's order choice, with the one shown selected.
std::vector<std::string> order_choice(bool newest_first) {
  const std::string indent(50, ' ');
  return {indent + "<label for=\"order\">Order</label> <select id=\"order\" name=\"order\" size=1>",
          std::string(" <option value=\"newest\"") + (newest_first ? " selected" : "") +
              ">Newest first",
          std::string(" <option value=\"oldest\"") + (newest_first ? "" : " selected") +
              ">Oldest first",
          "</select>"};
}

// What follows the menu bar: heading, filter form showing the value, the table. Oldest first
// unless asked; between the form and the table what the pager says.
std::string page_body(const std::string& heading, const std::string& value,
                      const std::string& table_rows, bool newest_first = true,
                      const std::string& pager = "") {
  const std::string indent(50, ' ');
  std::vector<std::string> form = {
      "<center><h2>" + heading + "</h2></center>", "<p><center>",
      "<form action=\"/cgi-bin/ansamatweb\" method=get accept-charset=\"utf-8\"> "
      "<font size=2> ",
      indent + "<input type=hidden name=\"callslog\" value=\"\">",
      "  <label for=\"listonly\">List all entry's with this string only:</label> "
      "&#160; <input id=\"listonly\" type=text name=\"listonly\" value=\"" +
          value + "\">"};
  for (const std::string& line : order_choice(newest_first)) form.push_back(line);
  form.push_back(indent + "<input type=submit value=\"Set\">");
  form.push_back(indent + "<a class=\"clear\" href=\"/cgi-bin/ansamatweb?callslog" +
                 (newest_first ? "" : "&amp;order=oldest") + "\">Clear</a>");
  form.push_back("</font></form> <p>");
  form.push_back("<table class=\"log\" align=center border=1 cellspacing=0 cellpadding=0>");
  std::string text = crlf_lines(form);
  text.insert(text.rfind("<table"), pager);
  return text + table_rows + "</table>\r\n" + pager + "</main>\r\n";
}

// The lines in the order given, newest (last) first.
std::vector<std::string> newest_first(std::vector<std::string> lines) {
  return {lines.rbegin(), lines.rend()};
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
  EXPECT_EQ(body_of("callslog"), page_body("calls.log", "", rows(newest_first(shown))));
  EXPECT_EQ(body_of("callslog=&listonly=&order=oldest"),
            page_body("calls.log", "", rows(shown), false));
  // A line longer than 255 characters is shown with its first 255.
  dir.write("calls.log", std::string(300, 'x') + "\r\nlast");
  EXPECT_EQ(body_of("callslog"), page_body("calls.log", "", rows({"last", std::string(255, 'x')})));
}

TEST_F(CallsLogTest, FilterIsDecodedMatchedWithoutCaseAndShownAgainEscaped) {
  struct {
    std::string query;
    std::string shown_value;
    std::vector<std::string> cells;  // in the file's order
  } cases[] = {
      // Four matches among ten lines, "busy" and "Busy" alike, whatever case was typed.
      {"callslog=&listonly=Busy", "Busy", {calls_log[0], calls_log[2], calls_log[5], calls_log[8]}},
      {"callslog=&listonly=bUSY+A", "bUSY A", {calls_log[5]}},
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
  for (const auto& c : cases) {
    const std::string pager =
        c.cells.empty() ? "<p class=\"pages\" align=center>\r\nNo lines\r\n</p>\r\n" : "";
    std::string expected = page_body("calls.log", c.shown_value, rows(newest_first(c.cells)));
    if (!pager.empty()) expected.insert(expected.rfind("<table"), pager);
    EXPECT_EQ(body_of(c.query), expected) << c.query;
  }
  // An empty filter, and any query without "listonly", show every line.
  EXPECT_EQ(body_of("callslog=&listonly="), body_of("callslog"));
  EXPECT_EQ(body_of("callslogXYZ"), body_of("callslog"));
}

// The log's umlauts are in the machine's code page, and so is the filter once decoded: Ä and ä
// (0x8E, 0x84), Ü and ü (0x9A, 0x81) are one letter to the filter, in 437 and in 850.
TEST_F(CallsLogTest, FilterFoldsTheUmlautsOfTheCodePage) {
  const std::string upper_line =
      "ANRUF AUSGEF\x9a"
      "HRT: M\x8e"
      "RZ";
  const std::string lower_line = "Anruf ausgef\x81hrt: m\x84rz";
  dir.write("calls.log", crlf_lines({upper_line, "other", lower_line}));
  const std::string upper_shown = "ANRUF AUSGEF&#220;HRT: M&#196;RZ";
  const std::string lower_shown = "Anruf ausgef&#252;hrt: m&#228;rz";
  for (const char* code_page : {"437", "850"}) {
    configure("amw_calls_log=" + dir.path() + "calls.log\r\namw_code_page=" + code_page);
    for (const char* typed : {"ausgef%C3%BChrt", "AUSGEF%C3%9CHRT", "m%C3%A4rz", "M%C3%84RZ"}) {
      std::string shown = body_of(std::string("callslog=&listonly=") + typed);
      EXPECT_NE(shown.find(upper_shown), std::string::npos) << code_page << " " << typed;
      EXPECT_NE(shown.find(lower_shown), std::string::npos) << code_page << " " << typed;
      EXPECT_EQ(shown.find("other"), std::string::npos) << code_page << " " << typed;
    }
  }
}

// A filter text the code page cannot hold is refused inside the form, above its field, which
// keeps what was typed, is marked and has the focus; the refusal names the character, and the
// log its code point; no line is listed.
TEST_F(CallsLogTest, RefusedFilterIsToldInTheFormWithTheTextKept) {
  cgi_result result = run_cgi({.program = "ansamatweb",
                               .query = "callslog=&listonly=5+%E2%82%AC+%3Cb%3E",
                               .environment = {{"ANSAMAT", dir.path()}}});
  const std::string refusal =
      "Refused: the value of listonly holds &#8364;, which the answering machine cannot store. "
      "Nothing was changed.";
  std::string expected = page_body("calls.log", "5 &#8364; &lt;b&gt;", "");
  expected.insert(expected.find(" value=\"5 &#8364;"),
                  " aria-invalid=\"true\" aria-describedby=\"listonly-refusal\" autofocus");
  expected.insert(expected.rfind("<table"),
                  "<p class=\"pages\" align=center>\r\nNo lines\r\n</p>\r\n");
  expected.insert(expected.find("  <label for=\"listonly\">"),
                  "<font id=\"listonly-refusal\" class=\"refusal\" color=red><b>" + refusal +
                      "</b></font><br>\r\n");
  const size_t menu = result.output.find(menu_end);
  ASSERT_NE(menu, std::string::npos);
  EXPECT_EQ(result.output.substr(menu + menu_end.size()), expected);
  EXPECT_EQ(logged_messages(dir.path() + "ansamatweb.log").back(),
            "Refused: the value of listonly holds U+20AC, which code page 437 lacks. Nothing was "
            "changed.");
}

// The numbered lines "line 0001" to "line <count>", in the file's order.
std::vector<std::string> numbered_lines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    std::string digits = std::to_string(n);
    lines.push_back("line " + std::string(4 - digits.size(), '0') + digits);
  }
  return lines;
}

// The cells of a page: the lines first to last (from 1) of the file, in that order.
std::vector<std::string> lines_from(const std::vector<std::string>& lines, int first, int last) {
  std::vector<std::string> cells;
  for (int n = first; first <= last ? n <= last : n >= last; n += first <= last ? 1 : -1)
    cells.push_back(lines[n - 1]);
  return cells;
}

// The pager's lines, each link to the page's address with the view's fields before "page=".
std::string pager(const std::string& fields, const std::string& range,
                  const std::vector<std::pair<std::string, int>>& steps) {
  auto link = [&](const std::string& label, const std::string& page) {
    return "<a href=\"/cgi-bin/ansamatweb?callslog" + fields + "&amp;page=" + page + "\">" + label +
           "</a>";
  };
  // steps: First, Previous, the numbers' line, Next, Last; 0 is no link, -1 the current page.
  std::vector<std::string> lines = {"<p class=\"pages\" align=center>", range + " &nbsp;"};
  const char* names[] = {"First", "Previous", "", "Next", "Last"};
  for (size_t i = 0; i < steps.size(); ++i) {
    const auto& [numbers, page] = steps[i];
    std::string end = i + 1 < steps.size() ? " |" : " | " + link("All", "all");
    if (i == 2)
      lines.push_back(numbers + " |");
    else if (page == 0)
      lines.push_back("<span class=\"off\">" + std::string(names[i]) + "</span>" + end);
    else
      lines.push_back(link(names[i], std::to_string(page)) + end);
  }
  lines.push_back("</p>");
  return crlf_lines(lines);
}

TEST_F(CallsLogTest, PagesOf200NewestFirstOrOldestAndTheWholeLog) {
  const std::vector<std::string> log = numbered_lines(450);
  dir.write("calls.log", crlf_lines(log));
  auto numbers = [](const std::string& fields, int current) {
    std::string text;
    for (int n = 1; n <= 3; ++n) {
      if (n > 1) text += " ";
      text += n == current
                  ? "<b aria-current=\"page\">" + std::to_string(n) + "</b>"
                  : "<a href=\"/cgi-bin/ansamatweb?callslog" + fields +
                        "&amp;page=" + std::to_string(n) + "\">" + std::to_string(n) + "</a>";
    }
    return text;
  };
  struct {
    std::string query;
    bool newest;
    int first, last;  // the lines shown, top to bottom
    std::string pager_lines;
  } cases[] = {
      {"callslog", true, 450, 251,
       pager("", "Lines 1&ndash;200 of 450",
             {{"", 0}, {"", 0}, {numbers("", 1), 0}, {"", 2}, {"", 3}})},
      {"callslog=&listonly=&page=2", true, 250, 51,
       pager("", "Lines 201&ndash;400 of 450",
             {{"", 1}, {"", 1}, {numbers("", 2), 0}, {"", 3}, {"", 3}})},
      // A page past the end is the last; the order is kept in every link.
      {"callslog=&listonly=&order=oldest&page=9", false, 401, 450,
       pager("&amp;order=oldest", "Lines 401&ndash;450 of 450",
             {{"", 1}, {"", 2}, {numbers("&amp;order=oldest", 3), 0}, {"", 0}, {"", 0}})},
      // A page that is no number is the first.
      {"callslog=&listonly=&order=oldest&page=x", false, 1, 200,
       pager("&amp;order=oldest", "Lines 1&ndash;200 of 450",
             {{"", 0}, {"", 0}, {numbers("&amp;order=oldest", 1), 0}, {"", 2}, {"", 3}})},
  };
  for (const auto& c : cases)
    EXPECT_EQ(body_of(c.query), page_body("calls.log", "", rows(lines_from(log, c.first, c.last)),
                                          c.newest, c.pager_lines))
        << c.query;

  // The whole log, in the file's order, whatever order is asked for.
  const std::string whole =
      "<p class=\"pages\" align=center>All lines, oldest first &nbsp; <a "
      "href=\"/cgi-bin/ansamatweb?callslog&amp;page=1\">Pages of 200 lines</a></p>\r\n";
  std::string expected = page_body("calls.log", "", rows(log));
  expected.insert(expected.rfind("<table"), whole);
  EXPECT_EQ(body_of("callslog=&listonly=&page=all"), expected);

  // The filter goes along in the links, as the form sends it; a filter with one page of
  // matches has no links.
  std::string shown = body_of("callslog=&listonly=LINE+0&page=2");
  EXPECT_NE(shown.find("<a href=\"/cgi-bin/ansamatweb?callslog=&amp;listonly=LINE%200&amp;page=1\">"
                       "First</a> |"),
            std::string::npos);
  EXPECT_EQ(body_of("callslog=&listonly=line+000"),
            page_body("calls.log", "line 000", rows(lines_from(log, 9, 1))));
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

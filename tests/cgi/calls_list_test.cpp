// calls_list_test.cpp: the calls list page and its sort rules, through ansamatweb.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

// The expected pages below are built on these values: the program names begin the links, the body
// line and the table colour #E0E0E0 appear in the markup, and the calls log entry brings the log
// link in the corner. Change a value here and the expected strings must change with it.
const std::string list_config =
    "cgi_exe_name_amweb=/cgi-bin/ansamatweb\r\n"
    "cgi_exe_name_caller=/cgi-bin/amw_caller\r\n"
    "amw_user=owner\r\n"
    "amw_password=secret\r\n"
    "session_timeout=600\r\n"
    "html_body_line=<body>\r\n"
    "html_table_color=#E0E0E0\r\n"
    "amw_calls_log=/var/log/ansamat/calls.log\r\n";

// The second field becomes an option of the target select. The first line starts with # and gives
// no option, while the line for 99 starts with a space and does. A name counts when a bar follows
// it, so 4711 with its few fields still has one.
const std::string port_table =
    "# own number|name|welcome|reaction|rec|delay|active|ringing|callback\r\n"
    "1234|Office|*|0|*|*|1|*|*\r\n"
    "1235|Office2|*|0|*|*|1|*|*\r\n"
    "5678|Privat|*|0|*|*|0|*|*\r\n"
    " 99|Allgemein|*|0|*|*|1|*|*\r\n"  // a leading space is no comment
    "4711|A&B <x>|*\r\n"
    "42|OnlyOneBar\r\n";  // no second field: an empty name

// The options stand in the order of port_table, not sorted, and in escaped form: A&B <x> arrives
// as A&amp;B &lt;x&gt;. The last one, with nothing after the tag, belongs to number 42. This list
// and port_table have to be changed together.
const std::vector<std::string> all_port_options = {
    " <option>Office",    " <option>Office2",           " <option>Privat",
    " <option>Allgemein", " <option>A&amp;B &lt;x&gt;", " <option>"};

// The menu bar, then the start of the page's own content.
const std::vector<std::string> full_menu = [] {
  // The two paths are the program names set in list_config. Building the list in a lambda that is
  // called at once lets the result stay const although it is put together in two steps.
  std::vector<std::string> lines = menu_bar({"/cgi-bin/ansamatweb", "/cgi-bin/amw_caller"});
  lines.insert(lines.end(), {"<main>", "<h1 class=\"heading\">Calls List</h1>"});
  return lines;
}();

// The first list is taken by value, so the shared constants passed in stay as they are and calls
// can be nested to build a page piece by piece.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The form's order, rows and search fields with their defaults.
const std::vector<std::string> default_choice_fields = {
    "<td valign=\"center\"> <label for=\"order\"><font size=1>Order</font></label><br>",
    "<select id=\"order\" name=\"order\" size=1>",
    " <option value=\"oldest\" selected>Oldest first",
    " <option value=\"newest\">Newest first",
    "</select></td>",
    "<td valign=\"center\"> <label for=\"rows\"><font size=1>Rows</font></label><br>",
    "<select id=\"rows\" name=\"rows\" size=1>",
    " <option value=\"all\" selected>All",
    " <option value=\"50\">50",
    " <option value=\"100\">100",
    " <option value=\"200\">200",
    "</select></td>",
    "<td valign=\"center\"> <label for=\"search\"><font size=1>Search caller</font></label><br>",
    "<input type=search id=\"search\" name=\"search\" size=12 value=\"\"></td>"};

// Where the menu bar would stand in trashcan mode: the heading and the way back.
const std::vector<std::string> trashcan_heading = {
    "<main>", "<h1 class=\"heading\">Trashcan</h1>",
    "<center><font size=6>TRASHCAN</font></center>",
    "<nav class=\"back\"><center><a href=\"/cgi-bin/ansamatweb?trashcan\">Back to the calls "
    "list</a></center></nav>"};

// The checkbox of a numbered row, for the form that acts on several calls.
std::string pick(const std::string& number) {
  // The form attribute ties the checkbox to the form with the id "several". That form is already
  // closed before the calls table starts, so without the attribute the browser would not send the
  // chosen calls with it.
  return "<td class=\"pick\"><input type=checkbox form=\"several\" name=\"call\" value=\"" +
         number + "\" aria-label=\"Choose this call\"></td>";
}

// The link that saves a recording, at the end of its actions cell.
std::string download_link(const std::string& number) {
  // The closing </td> is part of this string. Rows with a recording therefore give their delete or
  // move link an empty end and let this link close the cell.
  return "<a class=\"download\" href=\"/cgi-bin/ansamatweb?download=" + number +
         "\" download>Download</a></td>";
}

// The page as the browser receives it: frame, filter form (checkboxes all on), the given
// options and link cell, the rows and the summary caption.
std::string expected_page(const std::vector<std::string>& menu_or_heading,
                          const std::vector<std::string>& options,
                          const std::vector<std::string>& corner_link,
                          const std::vector<std::string>& rows, const std::string& caption) {
  // The switch says where it leads: into the trashcan, or out of it.
  const std::string switch_words =
      menu_or_heading == trashcan_heading ? "Back to the calls" : "Show trashcan";
  // The result is compared with the program's output as one string, so the order of the pieces,
  // each space and each line break count. Whether the page is the trashcan's is told by the
  // content of the first argument: passing trashcan_heading also changes the switch's words and
  // the buttons further down.
  std::vector<std::string> top = joined(
      joined({"<!DOCTYPE html>", "<html lang=\"en\">", "<head>",
              " <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
              " <title>AnsaMat-(Web)-Calls-List</title>", "</head>", "<body>", "<header>",
              "<B>AnsaMatWeb</B> - v0.5a<BR>", "<hr size=1 noshade>", "</header>"},
             menu_or_heading),
      {"<br><table align=center width=100% border=0 cellspacing=0 cellpadding=0>",
       "<tr><td valign=top>&nbsp;&nbsp;<a href=\"/cgi-bin/ansamatweb?trashcan\"><img "
       "src=\"/pic/amw_trashcan.gif\" alt=\"" +
           switch_words + "\" title=\"" + switch_words + "\" border=0></a></td>",
       "<td align=center>",
       "<button type=button class=\"fold\" aria-controls=\"filter\" aria-expanded=\"true\" "
       "hidden>Filter</button>",
       "<form id=\"filter\" action=\"/cgi-bin/ansamatweb\" method=get accept-charset=\"utf-8\">",
       "<table align=center border=1 cellspacing=0 cellpadding=2><tr><td>",
       "<input type=hidden name=\"sorting\" value=\"\">",
       "<label><input type=checkbox name=display value=\"voice\" checked><font "
       "size=2>Voice</font></label></a> &nbsp; &nbsp;",
       "<label><input type=checkbox name=display value=\"data\" checked><font "
       "size=2>Data</font></label></a><br>",
       "<label><input type=checkbox name=display value=\"recvoice\" checked><font size=2>Voice "
       "with Records</font></label></a> &nbsp; &nbsp;",
       "<br><label><input type=checkbox name=hide value=\"nomessage\"><font size=2>Hide calls "
       "without a message</font></label>",
       "</td>",
       "<td valign=\"center\"> <label for=\"target\"><font size=1>Target</font></label><br>",
       "<select id=\"target\" name=\"target\" size=1>"});
  // The order and rows fields are fixed here to oldest first and all rows. A test that compares a
  // whole page must therefore write the four-line sort rules first; without a sort rules file the
  // page selects newest first and 50 rows.
  top = joined(joined(joined(top, options), joined({"</select></td>"}, default_choice_fields)),
               {"<td valign=\"center\"><input type=submit value=\"Set\"></td>",
                "</tr></table></form></td>"});
  // The corner cell closes the head row: the calls log link in the normal list, the link to empty
  // the trashcan in trashcan mode.
  top = joined(joined(top, corner_link), {"</tr></table>"});
  // The buttons for the calls chosen in the rows: restore and delete in the trashcan.
  std::vector<std::string> buttons = {
      "<button type=submit name=\"several\" value=\"heard\">Mark heard</button>",
      "<button type=submit name=\"several\" value=\"new\">Mark new</button>"};
  // The two heard/new buttons stand in both modes. Only the trashcan offers restore and the
  // lasting delete; the normal list offers the move to the trashcan instead.
  if (menu_or_heading == trashcan_heading)
    buttons =
        joined(buttons, {"<button type=submit name=\"several\" value=\"restore\">Restore</button>",
                         "<button type=submit name=\"several\" value=\"delete\" "
                         "class=\"lasting\">Delete for good</button>"});
  else
    buttons = joined(
        buttons, {"<button type=submit name=\"several\" value=\"move\">Move to trashcan</button>"});
  // This form holds the label and the buttons, and is closed before the table. The rows'
  // checkboxes reach it by its id, so the id must match the one used in pick().
  top = joined(joined(joined(top, {"<form id=\"several\" class=\"several\" method=post "
                                   "action=\"/cgi-bin/ansamatweb\" accept-charset=\"utf-8\">",
                                   "<label class=\"all\" hidden><input type=checkbox> All on this "
                                   "page</label>"}),
                      buttons),
               {"</form>"});
  // The head row has eight cells: an empty one over the picture, then date, time, caller, target,
  // recording time, action and choice. The rows the tests pass in must have the same eight cells
  // in this order.
  std::vector<std::string> table = joined(
      {"<table class=\"calls\" data-heard-picture=\"/pic/amw_voicecall.gif\" border=1 align=center "
       "cellspacing=0 cellpadding=6>",
       "<tr><td></td><td role=columnheader>Date</td><td role=columnheader>Time</td>"
       "<td role=columnheader>Caller</td><td role=columnheader>Target</td>"
       "<td role=columnheader>RecTime</td><td role=columnheader>Action</td>"
       "<td role=columnheader class=\"pick\">Choose</td></tr>"},
      rows);
  // The caption with the count of new messages comes after the rows in the markup, although it
  // belongs to the whole table.
  table = joined(table,
                 {"<caption>" + caption + "</caption>", "</table>", "</main>", "</BODY> </HTML>"});
  // The line breaks around the marker are not plain CRLF pairs, so the marker is written out by
  // hand between the two blocks that crlf_lines makes. An editor or helper that evens them out
  // would break the comparison.
  return html_page_header + crlf_lines(top) + "\n\r<!--  BEGIN CALLS TABLE  //-->\n\r\r\n" +
         crlf_lines(table);
}

// The sort rules file a submitted form leaves: its four filter lines, then the list's
// choices (by default oldest first, all rows, no search, the first page).
std::string stored_rules(std::vector<std::string> filter_lines,
                         const std::vector<std::string>& choice_lines = {
                             "list_newest_first=0", "list_rows=0", "list_search=", "list_page=1",
                             "list_hide_no_message=0"}) {
  // With the default choices the file has nine lines: the four of the filter first, then the five
  // of the list. The defaults fit a submitted form that names no order, rows or search, as the
  // filter tests send it.
  return crlf_lines(joined(std::move(filter_lines), choice_lines));
}

// Each test gets a fixture object, and so a directory, of its own. Tests set the scene by writing
// files into it, run the program as a web server would, and judge the outcome by the page, the
// files left behind and the log.
class CallsListTest : public ::testing::Test {
 protected:
  // Runs before each test body. A test that needs another configuration or port table writes over
  // these files or removes them before its first request.
  void SetUp() override {
    write_web_config(dir, list_config);
    dir.write("ansamat.prt", port_table);
  }

  // A request of the browser that logged in; its session is fresh.
  cgi_result run(const std::string& query, std::map<std::string, std::string> environment = {}) {
    // The map is a copy, so the caller's cases stay unchanged. The data directory is set by
    // assignment and replaces an entry of that name.
    environment["ANSAMAT"] = dir.path();
    // Unlike the assignment above, insert keeps an entry that is already there, so a test that
    // passes the same variable itself would win over the session made here.
    environment.insert(write_session(dir));
    return run_cgi({.program = "ansamatweb", .query = query, .environment = environment});
  }

  // The callers of the rows a page shows, in page order; each fixture call has a caller
  // named after its number.
  static std::vector<std::string> callers_shown(const std::string& page) {
    std::vector<std::string> callers;
    // For "<td>caller-0042</td>" the match starts at the cell tag: 4 characters skip "<td>", and
    // the 11 after it are "caller-0042". This works for names of exactly that length, so calls
    // meant to be counted here need four digits. Other callers, such as "heard", are passed over.
    for (size_t at = page.find("<td>caller-"); at != std::string::npos;
         at = page.find("<td>caller-", at + 1))
      callers.push_back(page.substr(at + 4, 11));
    // The order is that of the page, so comparing the list checks sorting as well as filtering. An
    // empty list means that no row with such a caller was shown.
    return callers;
  }

  std::vector<std::string> options_shown(const std::string& page) {
    std::vector<std::string> options;
    // The tag must match the page to the character, with its line break, since the options are
    // read from just behind it. The page passed in has to contain this select.
    const std::string select = "<select id=\"target\" name=\"target\" size=1>\r\n";
    size_t from = page.find(select) + select.size();
    size_t to = page.find("</select>", from);
    std::string block = page.substr(from, to - from);
    // Each option line ends in CRLF. In " <option>A\r\n <option>B\r\n" the first break is at 10,
    // so the first entry is the 10 characters before it and the next search starts at 12. Leading
    // spaces are kept, and a select without options gives an empty list.
    for (size_t start = 0, end; (end = block.find("\r\n", start)) != std::string::npos;
         start = end + 2)
      options.push_back(block.substr(start, end - start));
    return options;
  }

  bool logged(const std::string& message) const {
    // The whole message must be equal, not just a part of it. The complete log of the test's
    // directory is searched, so a line written by an earlier request of the same test counts too.
    for (const std::string& line : logged_messages(dir.path() + "ansamatweb.log"))
      if (line == message) return true;
    return false;
  }

  // One call of each kind with the targets the filter tests need.
  void add_filter_calls() {
    // A plain voice call. The number in the caller equals the call number throughout, so an
    // expected list of callers names the calls directly.
    add_call(dir, "", {.caller = "caller-0001", .target = "Office", .number = "0001"});
    // The recording time makes this a voice call with a recording, which the filter treats as a
    // kind of its own, apart from plain voice calls.
    add_call(dir, "",
             {.caller = "caller-0002", .rec_time = "9", .target = "Office", .number = "0002"});
    // The field voice set to "1" marks a data call, as the data picture in the whole-page test
    // shows.
    add_call(dir, "",
             {.caller = "caller-0003", .target = "Office", .number = "0003", .voice = "1"});
    // This call and the next are near misses for the target Office: one has a longer name that
    // begins with it, the other differs in case. Neither may turn up when the filter is Office.
    add_call(dir, "", {.caller = "caller-0004", .target = "Office2", .number = "0004"});
    add_call(dir, "", {.caller = "caller-0005", .target = "office", .number = "0005"});
    // The name begins with "All", the word that stands for no target filter in the sort rules
    // file, and must still be treated as a port's name.
    add_call(dir, "", {.caller = "caller-0006", .target = "Allgemein", .number = "0006"});
    // This name has to be percent-encoded in a query and escaped in the page, so it tests both
    // ways at once. It is not in port_table, which shows that a target need not be a known port.
    add_call(dir, "", {.caller = "caller-0007", .target = "A&B 1,2", .number = "0007"});
  }

  // Holds the configuration, port table, calls, session, sort rules and log of one test, so
  // nothing carries over from one test to the next.
  temp_dir dir;
};

// Each call below brings out another shape of row, and the complete output is compared. A change
// to any part of the page's markup shows up here, and must be made in expected_page or in the
// rows.
TEST_F(CallsListTest, WholePageWithEveryKindOfRow) {
  add_call(dir, "",
           {.caller = "<script>alert('x')</script>", .target = "Privat", .number = "0001"});
  // The bytes 0x81 and 0x94 are u and o umlaut in the old DOS code page, and the page must turn
  // them into &uuml; and &ouml;. With heard at "0" the recording is new, so its picture is a link
  // that marks it as heard.
  add_call(dir, "",
           {.caller = "M\x81ller & S\x94hne",
            .rec_time = "12",
            .target = "Office",
            .number = "0002",
            .heard = "0"});
  // A recording time of "00" still counts as a recording and is shown as "00 sec.", with play and
  // download links. The heard value "2" is taken as heard, so the picture offers to mark it as
  // new. The markup in the time field must come out escaped.
  add_call(dir, "",
           {.caller = "heard",
            .date = "08.03.2003",
            .time = "<b>",
            .rec_time = "00",
            .target = "A&B",
            .number = "0003",
            .heard = "2"});
  add_call(dir, "", {.caller = "data", .number = "0004", .voice = "1"});
  add_call(dir, "",
           {.caller = "data with recording",
            .rec_time = "5",
            .number = "0005",
            .voice = "1"});  // no kind: never listed
  // The index file's name is in lower case here, and the call must be listed all the same.
  dir.write("call0006.idx", index_file({.caller = "lower case name", .number = "0006"}));
  // A damaged record: its call number is no number, so it goes into no link.
  dir.write("CALL0007.IDX",
            crlf_lines({"damaged", "d", "t", "3", "Office", "CALLx7\"<", "0", "0"}));
  dir.write("CALL0008.IDX", crlf_lines({"short", "d", "t", "0", "Office"}));  // data, no number
  dir.write("README.TXT", "not a call");
  // Fixes the view to every row, oldest first. Without this file the page would show the newest
  // call first and select other options in the form than expected_page does.
  write_four_line_sort_rules(dir);

  // Rows with a call number have it in their id; a damaged record's row has none.
  auto row = [](const std::string& number) {
    return "<tr id=\"call" + number + "\" bgcolor=\"#E0E0E0\">";
  };
  // A row without a usable call number also loses its picture link, its actions and its checkbox,
  // since each of these needs the number.
  const std::string unnumbered_row = "<tr bgcolor=\"#E0E0E0\">";
  // The end is "</td>" for a call without a recording. For one with a recording it is empty,
  // because the play and download links follow in the same cell.
  auto move_link = [](const std::string& number, const std::string& end) {
    return "<td class=\"actions\"><a class=\"delete\" href=\"/cgi-bin/ansamatweb?move_call=" +
           number +
           "\"><img src=\"/pic/amw_delete.gif\" border=0 alt=\"Move to trashcan\" title=\"Move to "
           "trashcan\"></a>" +
           end;
  };
  // The rows stand in call order. 0005 is missing, because a data call with a recording is never
  // listed, and the two records without a usable number come last.
  std::vector<std::string> rows = {
      row("0001"),
      "<td><img src=\"/pic/amw_voicecall.gif\" alt=\"Voice Call\"></td>",
      "<td>07.03.2003</td>",
      "<td>09:05:41</td>",
      "<td>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</td>",
      "<td>Privat</td>",
      "<td>&nbsp;</td>",
      move_link("0001", "</td>"),
      pick("0001"),
      "</tr>",

      row("0002"),
      "<td><a href=\"/cgi-bin/ansamatweb?change=0002\"><img src=\"/pic/amw_voicerecord.gif\" "
      "border=0 alt=\"Mark as heard\" title=\"Mark as heard\"></a></td>",
      "<td>07.03.2003</td>",
      "<td>09:05:41</td>",
      "<td>M&uuml;ller &amp; S&ouml;hne</td>",
      "<td>Office</td>",
      "<td align=center><b>12 sec.</b></td>",
      move_link("0002", ""),
      "<a class=\"play\" href=\"/cgi-bin/ansamatweb?playwave=0002\">",
      "<img src=\"/pic/amw_play.gif\" border=0 alt=\"Play\" title=\"Play\"></a>",
      download_link("0002"),
      pick("0002"),
      "</tr>",

      row("0003"),
      "<td><a href=\"/cgi-bin/ansamatweb?change=0003\"><img src=\"/pic/amw_voicecall.gif\" "
      "border=0 alt=\"Mark as new\" title=\"Mark as new\"></a></td>",
      "<td>08.03.2003</td>",
      "<td>&lt;b&gt;</td>",
      "<td>heard</td>",
      "<td>A&amp;B</td>",
      "<td align=center><b>00 sec.</b></td>",
      move_link("0003", ""),
      "<a class=\"play\" href=\"/cgi-bin/ansamatweb?playwave=0003\">",
      "<img src=\"/pic/amw_play.gif\" border=0 alt=\"Play\" title=\"Play\"></a>",
      download_link("0003"),
      pick("0003"),
      "</tr>",

      row("0004"),
      "<td><img src=\"/pic/amw_datacall.gif\" alt=\"Data Call\"></td>",
      "<td>07.03.2003</td>",
      "<td>09:05:41</td>",
      "<td>data</td>",
      "<td>Privat</td>",
      "<td>&nbsp;</td>",
      move_link("0004", "</td>"),
      pick("0004"),
      "</tr>",

      row("0006"),
      "<td><img src=\"/pic/amw_voicecall.gif\" alt=\"Voice Call\"></td>",
      "<td>07.03.2003</td>",
      "<td>09:05:41</td>",
      "<td>lower case name</td>",
      "<td>Privat</td>",
      "<td>&nbsp;</td>",
      move_link("0006", "</td>"),
      pick("0006"),
      "</tr>",

      unnumbered_row,
      "<td><img src=\"/pic/amw_voicerecord.gif\" alt=\"New Recording\"></td>",
      "<td>d</td>",
      "<td>t</td>",
      "<td>damaged</td>",
      "<td>Office</td>",
      "<td align=center><b>3 sec.</b></td>",
      "<td>&nbsp;</td>",
      "<td class=\"pick\"></td>",
      "</tr>",

      unnumbered_row,
      "<td><img src=\"/pic/amw_datacall.gif\" alt=\"Data Call\"></td>",
      "<td>d</td>",
      "<td>t</td>",
      "<td>short</td>",
      "<td>Office</td>",
      "<td>&nbsp;</td>",
      "<td>&nbsp;</td>",
      "<td class=\"pick\"></td>",
      "</tr>",
  };
  cgi_result result = run("");
  EXPECT_EQ(result.exit_code, 0);
  // Two messages are new: call 0002 and the damaged record, which both have a recording and are
  // not yet heard. Call 0003 is heard, 0005 is not listed, and the others have no recording.
  EXPECT_EQ(
      result.output,
      expected_page(
          full_menu, joined({" <option>All targets"}, all_port_options),
          {"<td valign=top><a href=\"/cgi-bin/ansamatweb?callslog\"><img "
           "src=\"/pic/amw_log.gif\" border=0 alt=\"Calls Log\" title=\"Calls Log\"></a></td>"},
          rows, "2 new messages"));
  EXPECT_TRUE(logged("Display calling list."));
}

// The empty file trashcan.sem is what switches the page to the trashcan. The calls are then read
// from the directory trash, so the call in the data directory itself must not appear.
TEST_F(CallsListTest, WholePageInTrashcanMode) {
  dir.write("trashcan.sem", "");
  add_call(dir, "", {.caller = "not in the trashcan", .number = "0001"});
  add_call(dir, "trash/", {.caller = "trashed", .rec_time = "4", .number = "0009", .heard = "1"});
  add_call(dir, "trash/", {.caller = "trashed data", .number = "0010", .voice = "1"});
  // The trashcan reads its sort rules from its own directory. A file in the data directory would
  // not set the order and rows that expected_page assumes.
  write_four_line_sort_rules(dir, "trash/");
  // A delete from the trashcan cannot be undone: it asks first; the restore comes before it.
  auto delete_link = [](const std::string& number, const std::string& end) {
    // This one list entry covers two lines of the page, so it carries its own CRLF between the
    // links; crlf_lines adds only the break at the end.
    return "<td class=\"actions\"><a class=\"restore\" href=\"/cgi-bin/ansamatweb?restore_call=" +
           number +
           "\"><img src=\"/pic/amw_restore.gif\" border=0 alt=\"Restore\" "
           "title=\"Restore\"></a>\r\n"
           "<a class=\"delete lasting\" href=\"/cgi-bin/ansamatweb?askdelete=" +
           number +
           "\"><img src=\"/pic/amw_delete.gif\" border=0 alt=\"Delete for good\" title=\"Delete "
           "for good\"></a>" +
           end;
  };
  auto row = [](const std::string& number) {
    return "<tr id=\"call" + number + "\" bgcolor=\"#E0E0E0\">";
  };
  std::vector<std::string> rows = {
      row("0009"),
      "<td><a href=\"/cgi-bin/ansamatweb?change=0009\"><img src=\"/pic/amw_voicecall.gif\" "
      "border=0 alt=\"Mark as new\" title=\"Mark as new\"></a></td>",
      "<td>07.03.2003</td>",
      "<td>09:05:41</td>",
      "<td>trashed</td>",
      "<td>Privat</td>",
      "<td align=center><b>4 sec.</b></td>",
      delete_link("0009", ""),
      "<a class=\"play\" href=\"/cgi-bin/ansamatweb?playwave=0009\">",
      "<img src=\"/pic/amw_play.gif\" border=0 alt=\"Play\" title=\"Play\"></a>",
      download_link("0009"),
      pick("0009"),
      "</tr>",

      row("0010"),
      "<td><img src=\"/pic/amw_datacall.gif\" alt=\"Data Call\"></td>",
      "<td>07.03.2003</td>",
      "<td>09:05:41</td>",
      "<td>trashed data</td>",
      "<td>Privat</td>",
      "<td>&nbsp;</td>",
      delete_link("0010", "</td>"),
      pick("0010"),
      "</tr>",
  };
  cgi_result result = run("");
  // The corner cell now empties the trashcan, and the calls log link is gone although a log is
  // configured. The caption counts no new messages, as call 0009 is marked heard and 0010 has no
  // recording.
  EXPECT_EQ(result.output,
            expected_page(trashcan_heading, joined({" <option>All targets"}, all_port_options),
                          {"<td valign=top><a href=\"/cgi-bin/ansamatweb?ask_del_trash\"><img "
                           "src=\"/pic/amw_trash.gif\" border=0 alt=\"Empty trashcan\" "
                           "title=\"Empty trashcan\"></a>"
                           "</td>"},
                          rows, "No new messages"));
}

TEST_F(CallsListTest, LinksFollowTheConfiguration) {
  // One call with a recording shows the play link. The other has none, so its actions cell ends
  // right after the delete link and can be compared as a whole.
  add_call(dir, "", {.rec_time = "7", .number = "0001"});
  add_call(dir, "", {.number = "0002"});
  // Without a trashcan directory calls are deleted, after the question; with an encoder they
  // play as MP3; no calls log configured, no calls log link.
  dir.write("ansamatweb.cfg", "amw_log_path=" + dir.path() + "\r\nansamat_path=" + dir.path() +
                                  "\r\n" + "session_timeout=600\r\nmp3_encoder=lame --quiet\r\n");
  // The configuration just written replaces the one from SetUp and names no program, so the links
  // below begin with the question mark alone.
  std::string page = run("").output;
  EXPECT_NE(page.find("<a class=\"play\" href=\"?play_mp3=0001\">"), std::string::npos);
  EXPECT_EQ(page.find("?playwave="), std::string::npos);
  EXPECT_NE(
      page.find("<td class=\"actions\"><a class=\"delete lasting\" href=\"?askdelete=0002\"><img "
                "src=\"/pic/amw_delete.gif\" border=0 "
                "alt=\"Delete for good\" title=\"Delete for good\"></a></td>"),
      std::string::npos);
  // Without a trashcan neither moving nor restoring makes sense, so no link or button of either
  // kind may be left anywhere on the page.
  EXPECT_EQ(page.find("move_call"), std::string::npos);
  EXPECT_EQ(page.find("restore_call"), std::string::npos);
  EXPECT_EQ(page.find("callslog"), std::string::npos);
  // With no corner link, the table row closes directly behind the filter form's cell; not even an
  // empty cell is left there.
  EXPECT_NE(page.find("</form></td>\r\n</tr></table>\r\n<form id=\"several\""), std::string::npos);
  EXPECT_NE(page.find("value=\"delete\" class=\"lasting\">Delete for good</button>"),
            std::string::npos);
}

// Each case sends the form once and then asks for the plain list, so it checks the redirect, the
// stored file and what the next page makes of that file.
TEST_F(CallsListTest, SettingTheFilter) {
  add_filter_calls();
  const std::string all_kinds = "&display=voice&display=data&display=recvoice";
  // Take "sorting=&display=voice&target=All+targets": only the voice line is 1, so 0002 with its
  // recording and 0003 as a data call drop out and five callers remain. The order of the display
  // values in the query does not matter, a kind that is not named is stored as 0, and "All
  // targets" is stored as All.
  struct {
    std::string query;
    std::string stored;  // the sort rules file afterwards
    std::vector<std::string> callers;
    std::vector<std::string> first_options;  // before the port names
  } cases[] = {
      {"sorting=" + all_kinds + "&target=All+targets",
       stored_rules(
           {"list_voice_record=1", "list_voice_call=1", "list_data_call=1", "list_target=All"}),
       {"caller-0001", "caller-0002", "caller-0003", "caller-0004", "caller-0005", "caller-0006",
        "caller-0007"},
       {" <option>All targets"}},
      {"sorting=&display=voice&target=All+targets",
       stored_rules(
           {"list_voice_record=0", "list_voice_call=1", "list_data_call=0", "list_target=All"}),
       {"caller-0001", "caller-0004", "caller-0005", "caller-0006", "caller-0007"},
       {" <option>All targets"}},
      {"sorting=&display=recvoice&display=data&target=Office",
       stored_rules(
           {"list_voice_record=1", "list_voice_call=0", "list_data_call=1", "list_target=Office"}),
       {"caller-0002", "caller-0003"},
       {" <option>Office", " <option>All targets"}},
      // A port whose name begins with "All" is a target of its own.
      {"sorting=" + all_kinds + "&target=Allgemein",
       stored_rules({"list_voice_record=1", "list_voice_call=1", "list_data_call=1",
                     "list_target=Allgemein"}),
       {"caller-0006"},
       {" <option>Allgemein", " <option>All targets"}},
      // Fully decoded, so the name arrives as typed; echoed escaped.
      {"sorting=" + all_kinds + "&target=A%26B+1%2C2",
       stored_rules(
           {"list_voice_record=1", "list_voice_call=1", "list_data_call=1", "list_target=A&B 1,2"}),
       {"caller-0007"},
       {" <option>A&amp;B 1,2", " <option>All targets"}},
      {"sorting=&target=All",
       stored_rules(
           {"list_voice_record=0", "list_voice_call=0", "list_data_call=0", "list_target=All"}),
       {},
       {" <option>All targets"}},
      {"sorting" + all_kinds,
       stored_rules(
           {"list_voice_record=1", "list_voice_call=1", "list_data_call=1", "list_target=All"}),
       {"caller-0001", "caller-0002", "caller-0003", "caller-0004", "caller-0005", "caller-0006",
        "caller-0007"},
       {" <option>All targets"}},
  };
  for (const auto& c : cases) {
    // The answer is a redirect to the list instead of the page itself, so reloading the page in
    // the browser does not send the form again.
    EXPECT_EQ(run(c.query).output, see_other("/cgi-bin/ansamatweb")) << c.query;
    EXPECT_EQ(dir.read("sortrule.sem.192.168.1.20"), c.stored) << c.query;
    // The list the browser is sent to shows the filter.
    cgi_result result = run("");
    EXPECT_EQ(callers_shown(result.output), c.callers) << c.query;
    // The chosen target comes first, then "All targets" if another one was chosen, then the full
    // port table. A chosen port therefore appears twice, as Office does in the third case.
    EXPECT_EQ(options_shown(result.output), joined(c.first_options, all_port_options)) << c.query;
  }
  // The log keeps the query as it was sent, with + and percent signs not decoded.
  EXPECT_TRUE(logged("Set new sorting rules. (sorting=&display=voice&target=All+targets)"));
  // The file was replaced, never written in place, and leaves no new file behind.
  EXPECT_FALSE(dir.exists(".sortrule.sem.192.168.1.20.new"));
}

TEST_F(CallsListTest, RefusedFilterChangesLeaveTheFileAsItWas) {
  add_filter_calls();
  // These rules let through plain voice calls to Office, which is caller-0001 alone. If a refused
  // change took effect, the data call 0003 would show up instead.
  const std::string stored = crlf_lines(
      {"list_voice_record=0", "list_voice_call=1", "list_data_call=0", "list_target=Office"});
  // The file is read line by line, so a line break inside the target would add a line of its own
  // to it. The last two cases have a harmless target and are refused for where they come from: one
  // by the browser's own header, one because the referring host differs from the host asked.
  struct {
    const char* what;
    std::string query;
    std::map<std::string, std::string> environment;
    std::string log_line;
  } cases[] = {
      {"line break in the target",
       "sorting=&display=data&target=X%0D%0Alist_target%3DAll",
       {},
       "Sorting rules refused: the target holds a control character."},
      {"NUL in the target",
       "sorting=&display=data&target=X%00",
       {},
       "Sorting rules refused: the target holds a control character."},
      {"cross-site",
       "sorting=&display=data&target=All+targets",
       {{"HTTP_SEC_FETCH_SITE", "cross-site"}},
       "Refused cross-site request: sorting"},
      {"other host in the referer",
       "sorting=&display=data&target=All+targets",
       {{"HTTP_HOST", "amw.example:8080"}, {"HTTP_REFERER", "http://evil.example/x"}},
       "Refused cross-site request: sorting"},
  };
  for (const auto& c : cases) {
    // The file is written anew for each case, so a change that slipped through in one case cannot
    // spoil the next.
    dir.write("sortrule.sem.192.168.1.20", stored);
    cgi_result result = run(c.query, c.environment);
    EXPECT_EQ(dir.read("sortrule.sem.192.168.1.20"), stored) << c.what;
    // The page is still shown, with the rules as they were.
    EXPECT_EQ(callers_shown(result.output), (std::vector<std::string>{"caller-0001"})) << c.what;
    EXPECT_TRUE(logged(c.log_line)) << c.what;
  }
  // The same request from the page itself is served.
  run("sorting=&display=data&target=All+targets", {{"HTTP_SEC_FETCH_SITE", "same-origin"}});
  // This is the counterpart to the refusals: only the origin differs from the third case, and now
  // the data filter is stored, together with the default choices that the four-line file did not
  // have.
  EXPECT_EQ(dir.read("sortrule.sem.192.168.1.20"),
            stored_rules({"list_voice_record=0", "list_voice_call=0", "list_data_call=1",
                          "list_target=All"}));
}

TEST_F(CallsListTest, SortRulesFileIsReadByPosition) {
  add_filter_calls();
  // The value is read from a fixed place in each line, behind the length of the usual key.
  // "list_target=" has 12 characters, so "123456789012Office" gives Office. "list_voice" ends
  // before its value would start and counts as off, and so do "y" and "2".
  struct {
    const char* what;
    std::string file;
    std::vector<std::string> callers;
  } cases[] = {
      {"keys are not checked",
       crlf_lines(
           {"xxxxxxxxxxxxxxxxxx1", "yyyyyyyyyyyyyyyy0", "zzzzzzzzzzzzzzz0", "123456789012Office"}),
       {"caller-0002"}},
      {"a line too short gives false",
       crlf_lines({"list_voice", "list_voice_call=1", "list_data_call=1", "list_target=Office"}),
       {"caller-0001", "caller-0003"}},
      {"only exactly 1 is true",
       crlf_lines(
           {"list_voice_record=y", "list_voice_call=2", "list_data_call=1", "list_target=All"}),
       {"caller-0003"}},
      // No target line: the filter is empty text, which no call here has.
      {"missing target line",
       crlf_lines({"list_voice_record=1", "list_voice_call=1", "list_data_call=1"}),
       {}},
  };
  for (const auto& c : cases) {
    // The file is written directly instead of through the form, because the form would never store
    // lines like these.
    dir.write("sortrule.sem.192.168.1.20", c.file);
    EXPECT_EQ(callers_shown(run("").output), c.callers) << c.what;
  }
}

TEST_F(CallsListTest, TrashcanKeepsSortRulesOfItsOwn) {
  add_filter_calls();
  add_call(dir, "trash/", {.caller = "caller-0010", .number = "0010"});
  // Stores a filter for data calls alone, in the normal list. The call in the trashcan is a voice
  // call, so it would be hidden if the trashcan used these rules.
  run("sorting=&display=data&target=All+targets");
  dir.write("trashcan.sem", "");
  EXPECT_EQ(callers_shown(run("").output), (std::vector<std::string>{"caller-0010"}));
  // Looking at the trashcan must not create a sort rules file there either.
  EXPECT_FALSE(dir.exists("trash/sortrule.sem.192.168.1.20"));
}

TEST_F(CallsListTest, MissingPortTable) {
  ::unlink((dir.path() + "ansamat.prt").c_str());
  // The stored target comes from the sort rules and not from the port table, so Office still heads
  // the options when the table is gone.
  dir.write("sortrule.sem.192.168.1.20", crlf_lines({"list_voice_record=1", "list_voice_call=1",
                                                     "list_data_call=1", "list_target=Office"}));
  cgi_result result = run("");
  // The message stands in the select as an option of its own, in place of the port names. It has
  // no space before the tag, unlike the other options.
  EXPECT_EQ(options_shown(result.output),
            (std::vector<std::string>{" <option>Office", " <option>All targets",
                                      "<option> Cant open ANSAMAT.PRT"}));
  // The page must run to its last line, so a missing table does not cut it short.
  EXPECT_NE(result.output.find("</BODY> </HTML>\r\n"), std::string::npos);
  EXPECT_TRUE(logged("Error - Cant open ansamat.prt !"));
}

TEST_F(CallsListTest, PortTableNameIsFoundWithoutRegardToCase) {
  ::unlink((dir.path() + "ansamat.prt").c_str());
  // SetUp's lower-case file was removed first; otherwise its ports would be found and the test
  // would say nothing about the name.
  dir.write("ANSAMAT.PRT", "1|Upper|x\r\n");
  EXPECT_EQ(options_shown(run("").output),
            (std::vector<std::string>{" <option>All targets", " <option>Upper"}));
}

TEST_F(CallsListTest, LimitedClientSeesItsTargetsOnly) {
  add_filter_calls();
  // The limits apply once limit_for_ip is in the configuration; the rules per address are in
  // amw_limited.cfg, written case by case below.
  write_web_config(dir, list_config + "limit_for_ip\r\n");
  // What the client stored earlier does not widen its view.
  dir.write("sortrule.sem.192.168.1.20", crlf_lines({"list_voice_record=1", "list_voice_call=1",
                                                     "list_data_call=1", "list_target=All"}));
  // With the rule Office the select offers Office and also Office2, whose name begins with it, but
  // the calls shown are those to exactly Office. "All targets" is not offered in any case. The
  // target A&B 1,2 has no port, so its call is listed while the select stays empty.
  struct {
    std::string rule;
    std::vector<std::string> options;
    std::vector<std::string> callers;
  } cases[] = {
      {"192.168.1.20|Office",
       {" <option>Office", " <option>Office2"},
       {"caller-0001", "caller-0002", "caller-0003"}},
      {"192.168.1.20|Allgemein", {" <option>Allgemein"}, {"caller-0006"}},
      {"192.168.1.20|A&B 1,2", {}, {"caller-0007"}},
      {"192.168.1.20|", {}, {}},
  };
  for (const auto& c : cases) {
    dir.write("amw_limited.cfg", c.rule + "\r\n");
    std::string page = run("").output;
    EXPECT_EQ(options_shown(page), c.options) << c.rule;
    EXPECT_EQ(callers_shown(page), c.callers) << c.rule;
    // The menu bar offers the calls list only.
    EXPECT_NE(page.find("<hr size=1 noshade>\r\n</header>\r\n<nav>\r\n"
                        "<table align=center width=100% cellspacing=0 cellpadding=0><tr> \r\n"
                        " <td><a href=\"/cgi-bin/ansamatweb\" title=\"Calls List\"><img "
                        "src=\"/pic/amw_m_calls_list.gif\" alt=\"Calls List\" "
                        "border=0></a></td> \r\n"
                        "</tr></table>\r\n</nav>\r\n<main>\r\n"),
              std::string::npos)
        << c.rule;
    EXPECT_EQ(page.find("?logout"), std::string::npos) << c.rule;
  }
  // A client whose rule grants everything gets the full view.
  dir.write("amw_limited.cfg", "192.168.1.20|*\r\n");
  // All seven calls from add_filter_calls, since the stored rules with every kind and the target
  // All now take effect.
  EXPECT_EQ(callers_shown(run("").output).size(), 7u);
  // A login is sent on to the list; the pages a session is admitted to keep the address's
  // limits, as every page after the login always did.
  dir.write("amw_limited.cfg", "192.168.1.20|Office\r\n");
  // run() is not used here, as it would add a ready session. The login goes through the form's
  // body, and the session comes from its answer.
  std::string login = run_cgi({.program = "ansamatweb",
                               .environment = {{"ANSAMAT", dir.path()}},
                               .body = "name=owner&password=secret"})
                          .output;
  // The cookie lines hold a secret made for this login, so they are taken out before the
  // comparison.
  EXPECT_EQ(without_cookie_lines(login), see_other("/cgi-bin/ansamatweb"));
  std::string page =
      run_cgi({.program = "ansamatweb",
               .environment = {{"ANSAMAT", dir.path()}, session_cookie(secret_set_by(login))}})
          .output;
  // The three calls to Office: the session from the login does not lift the limit on the address.
  EXPECT_EQ(callers_shown(page).size(), 3u);
}

TEST_F(CallsListTest, AddressThatCouldNameAnotherDirectoryStoresNothing) {
  add_filter_calls();
  // With a directory "sortrule.sem.x" the address "x/../../escaped" would name a file
  // beside the data directory.
  dir.write("sortrule.sem.x/.keep", "");
  // Lets this address in without a login, so the request reaches the point where the sort rules
  // would be stored.
  dir.write("ansamatweb.cfg",
            dir.read("ansamatweb.cfg") + "free_access_for_ip=x/../../escaped\r\n");
  cgi_result result = run_cgi({.program = "ansamatweb",
                               .query = "sorting=&display=data&target=All",
                               .remote_addr = "x/../../escaped",
                               .environment = {{"ANSAMAT", dir.path()}}});
  // The form asked for data calls only, yet all seven calls are listed: a filter that cannot be
  // stored is not used for the page either.
  EXPECT_EQ(callers_shown(result.output).size(), 7u);  // the defaults
  // Appended to the name of the sort rules file, the address would lead down into sortrule.sem.x,
  // then up twice, to a file next to the data directory.
  EXPECT_FALSE(dir.exists("../escaped"));
  EXPECT_TRUE(logged("Sorting rules not stored: the client address cannot name a file."));
}

TEST_F(CallsListTest, ManyCallsAreListedInCallNumberOrder) {
  // The calls are created from the highest number down, so a list in order of creation would come
  // out reversed and fail.
  for (int n = 200; n >= 1; --n) {
    char number[5];
    // Four digits and the closing zero fill the five characters exactly. The leading zeros keep
    // each caller at the length callers_shown expects.
    std::snprintf(number, sizeof number, "%04d", n);
    add_call(dir, "", {.caller = std::string("caller-") + number, .number = number});
  }
  // Without the four-line file a new client would get 50 rows, newest first, and not all 200.
  write_four_line_sort_rules(dir);
  std::vector<std::string> callers = callers_shown(run("").output);
  // ASSERT ends the test here if the count is wrong, so front() and back() are not called on an
  // empty list.
  ASSERT_EQ(callers.size(), 200u);
  EXPECT_EQ(callers.front(), "caller-0001");
  EXPECT_EQ(callers.back(), "caller-0200");
}

// A client without a sort rules file is new: the newest call first, 50 rows a page. One with
// the four-line file of before keeps every row, oldest first; neither run writes a file.
TEST_F(CallsListTest, NewClientSeesTheNewestCallsFirstInPagesOf50) {
  // With 120 calls the list is longer than two pages. The first page of 50, newest first, runs
  // from 0120 down to 0071, as 120 - 50 + 1 = 71.
  for (int n = 1; n <= 120; ++n) {
    char number[5];
    std::snprintf(number, sizeof number, "%04d", n);
    add_call(dir, "", {.caller = std::string("caller-") + number, .number = number});
  }
  std::string page = run("").output;
  std::vector<std::string> callers = callers_shown(page);
  ASSERT_EQ(callers.size(), 50u);
  EXPECT_EQ(callers.front(), "caller-0120");
  EXPECT_EQ(callers.back(), "caller-0071");
  EXPECT_NE(page.find(" <option value=\"newest\" selected>Newest first"), std::string::npos);
  EXPECT_NE(page.find(" <option value=\"50\" selected>50"), std::string::npos);
  EXPECT_NE(page.find("Calls 1&ndash;50 of 120"), std::string::npos);
  EXPECT_FALSE(dir.exists("sortrule.sem.192.168.1.20"));

  write_four_line_sort_rules(dir);
  callers = callers_shown(run("").output);
  ASSERT_EQ(callers.size(), 120u);
  EXPECT_EQ(callers.front(), "caller-0001");
  // Reading the shorter file must not bring it up to the nine-line form; that happens when a form
  // is submitted.
  EXPECT_EQ(dir.read("sortrule.sem.192.168.1.20"), four_line_sort_rules);

  // The choice, once made, is remembered: the form's all rows, oldest first, stays.
  std::filesystem::remove(dir.path() + "sortrule.sem.192.168.1.20");
  // With the file removed the client is new again and would see 50 rows. That the next plain
  // request shows 120 proves the choice was stored and read back.
  run("sorting=&display=voice&target=All+targets&order=oldest&rows=all&search=");
  EXPECT_EQ(callers_shown(run("").output).size(), 120u);
}

// Only a missing sort rules file makes a new client: one that cannot be read (a directory or a
// link in its place, the link pointing at a file or nowhere) gives the four-line defaults,
// every row oldest first, and is left as it is.
TEST_F(CallsListTest, SortRulesFileThatCannotBeReadGivesTheDefaults) {
  // Sixty calls are more than one page of 50, so the three outcomes differ: the defaults give 60
  // rows from 0001, while a new client or a followed link would give 50 rows from 0060.
  for (int n = 1; n <= 60; ++n) {
    char number[5];
    std::snprintf(number, sizeof number, "%04d", n);
    add_call(dir, "", {.caller = std::string("caller-") + number, .number = number});
  }
  const std::string rules = dir.path() + "sortrule.sem.192.168.1.20";
  // Valid rules that ask for the newest 50. If the program read them through the link, the count
  // and the first caller below would both be wrong.
  dir.write("newest-first-rules",
            "list_voice_record=1\r\nlist_voice_call=1\r\nlist_data_call=1\r\n"
            "list_target=All\r\nlist_newest_first=1\r\nlist_rows=50\r\n");
  const struct {
    std::string what;
    std::function<void()> plant;
  } cases[] = {
      {"a directory", [&] { std::filesystem::create_directory(rules); }},
      {"a link to a file",
       [&] { std::filesystem::create_symlink(dir.path() + "newest-first-rules", rules); }},
      {"a link to nothing",
       [&] { std::filesystem::create_symlink(dir.path() + "nowhere", rules); }},
  };
  for (const auto& c : cases) {
    // Clears what the previous case put there, as creating a directory or link over it would fail.
    // For a link, remove_all takes away the link and not the file it points to, so
    // newest-first-rules stays.
    std::filesystem::remove_all(rules);
    c.plant();
    std::vector<std::string> callers = callers_shown(run("").output);
    ASSERT_EQ(callers.size(), 60u) << c.what;
    EXPECT_EQ(callers.front(), "caller-0001") << c.what;
    // is_symlink looks at the link itself, so the link to nothing also counts as still being
    // there.
    EXPECT_TRUE(std::filesystem::is_symlink(rules) || std::filesystem::is_directory(rules))
        << c.what;
  }
}

// A caller that is a number is a tel: link as it is written, and, for the owner, a link to the
// caller form of the number's rule: the rule for editing where the table holds one, else the new
// form with the number. Names, withheld numbers and a limited client's rows get neither.
TEST_F(CallsListTest, NumberCallsBackAndLeadsToItsCallerRule) {
  // The plus sign stays as it is in the tel: link but is written %2B in the query, where a bare +
  // would be read as a space. The last four callers must show as plain text: a name, an empty
  // caller, a number with a space in it and the short 12.
  struct {
    std::string caller;
    std::string cell;
  } cases[] = {
      {"0301234567",
       "<td><a class=\"tel\" href=\"tel:0301234567\">0301234567</a> <a class=\"rule\" "
       "href=\"/cgi-bin/amw_caller?changecaller=0301234567\">Rule for this caller</a></td>"},
      {"+49301234567",
       "<td><a class=\"tel\" href=\"tel:+49301234567\">+49301234567</a> <a class=\"rule\" "
       "href=\"/cgi-bin/amw_caller?changecaller=%2B49301234567\">Rule for this caller</a></td>"},
      {"Anna M\x81ller", "<td>Anna M&uuml;ller</td>"},
      {"", "<td></td>"},
      {"030 1234", "<td>030 1234</td>"},
      {"12", "<td>12</td>"},
  };
  // The running digit behind "000" gives call numbers 0001 to 0006; a tenth case would make them
  // five digits long.
  int number = 1;
  for (const auto& c : cases)
    add_call(dir, "", {.caller = c.caller, .number = "000" + std::to_string(number++)});
  const std::string page = run("").output;
  // The cell is searched together with the line breaks around it, so it must fill its line. A
  // plain cell with an added link would not match.
  for (const auto& c : cases)
    EXPECT_NE(page.find("\r\n" + c.cell + "\r\n"), std::string::npos) << c.caller;

  // The link opens the rule of the number, or the new form filled with it.
  auto caller_form = [&](const std::string& query) {
    // The other program runs on the same data directory with a session of its own, so the query in
    // the link is tried against the page it leads to.
    std::map<std::string, std::string> environment{{"ANSAMAT", dir.path()}};
    environment.insert(write_session(dir));
    return run_cgi({.program = "amw_caller", .query = query, .environment = environment}).output;
  };
  // The table of caller rules does not exist yet, so the number has no rule and the form comes up
  // with the number filled in.
  const std::string new_form = caller_form("changecaller=0301234567");
  EXPECT_NE(new_form.find("value=\"0301234567\""), std::string::npos) << new_form;
  // From here on the number has a rule. The same query as before must now find it, which shows in
  // the rule's name appearing in the form.
  dir.write("ansamat.nam", "0301234567|Anna Rule|*|*|*|*|1|*|*\r\n");
  const std::string rule_form = caller_form("changecaller=0301234567");
  EXPECT_NE(rule_form.find("value=\"Anna Rule\""), std::string::npos) << rule_form;

  // A limited client may call back, but rules are not its to make.
  write_web_config(dir, list_config + "limit_for_ip\r\n");
  // The calls above were added without a target and get Privat by default, so this rule leaves
  // them visible and only the links change.
  dir.write("amw_limited.cfg", "192.168.1.20|Privat\r\n");
  const std::string limited = run("").output;
  // The cell must close right behind the tel: link, where the owner's page has the link to the
  // rule.
  EXPECT_NE(limited.find("<td><a class=\"tel\" href=\"tel:0301234567\">0301234567</a></td>"),
            std::string::npos);
  EXPECT_EQ(limited.find("changecaller"), std::string::npos);
}

}  // namespace
}  // namespace amw::test

// config_editor_test.cpp: amw_config run as the web server runs it, on fixture data directories.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <set>

#include "cgi/cgi_run.h"
#include "cgi/concurrent_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

// The address admitted here is the default client of editor_dir::run, so these runs need no login.
// The colour, the body line and the menu address come back in the expected pages below and must be
// changed together with them.
const std::string web_config_lines =
    "free_access_for_ip=192.168.1.20\r\nhtml_table_color=#e0e0e0\r\nhtml_body_line=<body>\r\n"
    "cgi_exe_name_amweb=/cgi-bin/ansamatweb.exe\r\n";

// A data directory with ansamat.cfg (unless the content is nullptr) whose client is admitted.
class editor_dir {
 public:
  explicit editor_dir(const char* ansamat_cfg, const std::string& extra_config = "") {
    write_web_config(dir, web_config_lines + extra_config);
    if (ansamat_cfg != nullptr) dir.write("ansamat.cfg", ansamat_cfg);
    // The configuration's own lines, cut to 20 characters, are remembered as log messages to
    // ignore: "html_table_color=#e0e0e0" is kept as "html_table_color=#e0". messages() compares
    // whole messages, so a longer one that merely starts like this is still reported.
    for (const std::string& line : logged_messages(dir.path() + "ansamatweb.cfg"))
      loader_messages.insert(line.substr(0, 20));
  }
  editor_dir(const std::string& ansamat_cfg, const std::string& extra_config = "")
      : editor_dir(ansamat_cfg.c_str(), extra_config) {}

  cgi_result run(const std::string& query, std::map<std::string, std::string> environment = {},
                 const std::string& remote_addr = "192.168.1.20") const {
    // The log is removed first, so that messages() sees the lines of this run only. If there is no
    // log yet, the failed removal does not matter.
    std::remove((dir.path() + "ansamatweb.log").c_str());
    environment["ANSAMAT"] = dir.path();
    return run_cgi({.program = "amw_config",
                    .query = query,
                    .remote_addr = remote_addr,
                    .environment = environment});
  }

  // What the last run logged beyond the configuration loader's lines.
  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    // A run that logged nothing leaves no file, which reads as empty and gives an empty list.
    for (const std::string& message : logged_messages(dir.path() + "ansamatweb.log"))
      if (!loader_messages.contains(message)) result.push_back(message);
    return result;
  }

  std::string ansamat_cfg() const { return dir.read("ansamat.cfg"); }

  temp_dir dir;

 private:
  std::set<std::string> loader_messages;
};

// Everything between the response header and the first option row. Tests compare it byte for byte,
// so even a changed line end in the page's frame shows up as a failure.
const std::string page_top =
    crlf_lines({
        "<!DOCTYPE html>",
        "<html lang=\"en\">",
        "<head>",
        " <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
        " <title>Ansamat-(Web)-Configuration</title>",
        "</head>",
        "<body>",
        "<header>",
        "<B>AnsaMatWeb</B> - v0.5a<BR>",
        "<hr size=1 noshade>",
        "</header>",
    }) +
    crlf_lines(menu_bar({"/cgi-bin/ansamatweb.exe"})) +
    crlf_lines({
        "<main>",
        "<h1 class=\"heading\">Configuration</h1>",
        "<p>",
        "<center><font size=2>Attention! Dont use german umlaut in file or directory names at time "
        "!</font></center>",
        "<p>",
        "<table class=\"options\" align=center cellpadding=3 cellspacing=0 border=1>",
        "<tr><td role=columnheader>Option</td><td role=columnheader>Value</td></tr>",
    });
const std::string& header = html_page_header;
const std::string page_end = crlf_lines({"</table>", "</main>", "</body></html>"});

// The five lines of the option in the given row (counted from 1), name and value as the
// page must show them.
// The form's address ends with the row's field as its fragment: the answer opens at the row.
// A refused row's field is marked, tied to its message, and focused.
std::string option_row(int row, const std::string& name, const std::string& value,
                       const std::string& action = "/cgi-bin/amw_config.exe",
                       bool refused = false) {
  const std::string id = "option" + std::to_string(row);
  const std::string marks =
      refused ? " aria-invalid=\"true\" aria-describedby=\"" + id + "-refusal\" autofocus" : "";
  return crlf_lines({"<tr bgcolor=#e0e0e0> <form action=\"" + action + "#" + id +
                         "\" method=post accept-charset=\"utf-8\">",
                     " <td>&#160;<label for=\"" + id + "\">" + name + "</label></td>",
                     " <td><input id=\"" + id + "\" type=text name=\"" + name + "\"" + marks +
                         " value=\"" + value + "\" size=40></td>",
                     " <td><input type=submit value=\"Set\"></td>", "</form> </tr>"});
}

// The whole answer when the file cannot be used. Comparing with it for equality also proves that
// no part of the options table was sent before the warning.
std::string warning_answer(const std::string& problem) {
  return line_page("<body>", menu_bar({"/cgi-bin/ansamatweb.exe"}), "Warning",
                   "<font color=red size=6>Warning !!! - " + problem + " !!!</font>");
}

// Only the frame is checked and the rows between are left open, for tests that look at the stored
// file instead.
bool is_options_page(const std::string& output) {
  return output.starts_with(header + page_top) && output.ends_with(page_end);
}

TEST(ConfigEditorPage, ShowsEveryOptionLineEscapedAndNothingElse) {
  const std::string long_value(300, 'v');
  // CR LF, a lone LF and a lone CR each end a line here, and nothing after the 0x1A byte is shown.
  // A row needs both '_' and '=' somewhere in the line: "xy=1" gets none, while "xy=a_b" gets one
  // through its value. The literal is split after \x1a because the letters "af" that follow would
  // be read as more hex digits.
  editor_dir editor(
      "# x_y=30\r\n"
      "xy=1\r\n"
      "xy=a_b\n"
      " x_y=20\r"
      "x_y=c=d\r\n"
      "\r\n"
      "no_equals\r\n"
      "say_it=\"<b>\" & 'q'\r\n"
      "x_y=gr\x81n\r\n" +
      ("long_opt=" + long_value + "\r\n") +
      "x_y=last\x1a"
      "after_end=1\r\n");
  cgi_result result = editor.run("");
  EXPECT_EQ(result.exit_code, 0);
  // Only shown lines are counted, so the comment, the empty line and "no_equals" use up no row
  // number. The first '=' separates name and value, which leaves "c=d" as a value. "long_opt="
  // takes 9 of the 255 characters, so 246 of the 300 letters appear.
  EXPECT_EQ(result.output,
            header + page_top + option_row(1, "xy", "a_b") + option_row(2, " x_y", "20") +
                option_row(3, "x_y", "c=d") +
                option_row(4, "say_it", "&quot;&lt;b&gt;&quot; &amp; &#39;q&#39;") +
                // The code page's u umlaut as the reference of its character.
                option_row(5, "x_y", "gr&#252;n") +
                // A line is read as its first 255 characters; the row holding it is not cut.
                option_row(6, "long_opt", long_value.substr(0, 255 - 9)) +
                option_row(7, "x_y", "last") + page_end);
  EXPECT_EQ(editor.messages(), (std::vector<std::string>{"Display configuration settings."}));
}

TEST(ConfigEditorPage, FormsGoToTheConfiguredProgramAddress) {
  // The configured address has to reach two places, the form's action and the redirect after an
  // update.
  editor_dir editor("x_y=1\r\n", "cgi_exe_name_config=/amw/config.cgi\r\n");
  cgi_result result = editor.run("");
  EXPECT_NE(result.output.find(option_row(1, "x_y", "1", "/amw/config.cgi")), std::string::npos)
      << result.output;
  // An update sends the browser back to the same address.
  EXPECT_EQ(editor.run("x_y=2").output, see_other("/amw/config.cgi?saved=1#option1"));
}

// Reproduction: no ansamat.cfg, or a directory in its place (mkdir ansamat.cfg), then the
// options page. It stopped with a run-time error after the table's heading; now it gives the
// option update's warning line, as the whole answer.
TEST(ConfigEditorPage, FileThatCannotBeOpenedGetsTheWarningLine) {
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "a directory in place of ansamat.cfg" : "no ansamat.cfg");
    editor_dir editor(nullptr);
    if (directory) {
      ASSERT_EQ(::mkdir((editor.dir.path() + "ansamat.cfg").c_str(), 0755), 0);
    }
    cgi_result result = editor.run("");
    EXPECT_EQ(result.exit_code, 0) << result.errors;
    // A run-time error would leave its text on standard error, so this is checked apart from the
    // exit code.
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output, warning_answer("Cant open ansamat.cfg"));
    EXPECT_EQ(editor.messages(), (std::vector<std::string>{"Display configuration settings.",
                                                           "Error - Cant open ansamat.cfg !"}));
  }
}

// 309 characters, which is beyond the 255 that the page shows of a line.
const std::string long_line = "long_opt=" + std::string(300, 'v');
// Two lines carry the name x_y, and around them stand near misses that an update of x_y must leave
// alone: a comment, a name without the underscore and one with a leading space. The line ends are
// mixed and the last line has none, so that a rewritten file can be told from an untouched one.
const std::string update_base =
    "# x_y=30\r\n"
    "x_y=1\r\n"
    "xy=1\r\n"
    " x_y=20\r\n"
    "other_opt=5\n"
    "\r\n"
    "x_y=2\r" +
    long_line + "\r\n" + "last_x=9";

// The lines of the base file that an update may replace, and the file they make.
struct base_lines {
  // The defaults are the lines of update_base, so a test case names only those it expects to
  // change.
  std::string x_y_1 = "x_y=1";
  std::string space_x_y = " x_y=20";
  std::string other = "other_opt=5";
  std::string x_y_2 = "x_y=2";
  std::string long_opt = long_line;
};

// The expected file has CR LF after each line, the last one included, whatever the base had. The
// long line is expected in full: rewriting must not cut it to the length the page shows.
std::string updated(const base_lines& l) {
  return crlf_lines(
      {"# x_y=30", l.x_y_1, "xy=1", l.space_x_y, l.other, "", l.x_y_2, l.long_opt, "last_x=9"});
}

// The base file with both lines named x_y replaced by the line.
std::string both_x_y(const std::string& line) { return updated({.x_y_1 = line, .x_y_2 = line}); }

TEST(ConfigEditorUpdate, ReplacesEveryMatchingLineAndKeepsThePreviousFile) {
  struct {
    std::string query;
    std::string file;
  } cases[] = {
      {"x_y=30", both_x_y("x_y=30")},
      {"other_opt=c=d", updated({.other = "other_opt=c=d"})},
      // The leading space is part of the name; the browser sends it as '+'.
      {"+x_y=21", updated({.space_x_y = " x_y=21"})},
      {"long_opt=short", updated({.long_opt = "long_opt=short"})},
      // Values are stored as typed, however the browser encoded them.
      {"x_y=c%3A%5Cvoice%5C", both_x_y("x_y=c:\\voice\\")},
      {"x_y=a+b", both_x_y("x_y=a b")},
      {"x_y=1%2C2", both_x_y("x_y=1,2")},
      {"x_y=a%26b", both_x_y("x_y=a&b")},
      {"x_y=50%25", both_x_y("x_y=50%")},
      {"x_y=50%", both_x_y("x_y=50%")},
      {"x_y=1%2B1", both_x_y("x_y=1+1")},
      {"x_y=say+%22hi%22+%3Cb%3E", both_x_y("x_y=say \"hi\" <b>")},
      {"x_y=", both_x_y("x_y=")},
  };
  for (const auto& c : cases) {
    editor_dir editor(update_base);
    editor.dir.write("am-cfg.old", "an older configuration\r\n");
    cgi_result result = editor.run(c.query);
    EXPECT_EQ(result.exit_code, 0) << c.query;
    // Sent on to the page, which says "Saved" at the option's row where it has one.
    EXPECT_TRUE(result.output.starts_with("Status: 303 See Other\r\nLocation: /cgi-bin/amw_config"))
        << c.query;
    EXPECT_EQ(editor.ansamat_cfg(), c.file) << c.query;
    EXPECT_EQ(editor.dir.read("am-cfg.old"), update_base) << c.query;
    EXPECT_FALSE(editor.dir.exists("amcfg.new")) << c.query;
    EXPECT_EQ(editor.messages(),
              (std::vector<std::string>{"Updating configuration file: " + c.query}))
        << c.query;
  }
}

// Runs the query on the base file and expects the page with the file untouched.
void expect_nothing_changed(const std::string& query, const std::vector<std::string>& messages,
                            std::map<std::string, std::string> environment = {}) {
  editor_dir editor(update_base);
  cgi_result result = editor.run(query, environment);
  EXPECT_EQ(result.exit_code, 0) << query;
  EXPECT_TRUE(is_options_page(result.output)) << query;
  EXPECT_EQ(editor.ansamat_cfg(), update_base) << query;
  // With no backup and no new file present, the request was turned away before any replacing
  // began.
  EXPECT_FALSE(editor.dir.exists("am-cfg.old")) << query;
  EXPECT_FALSE(editor.dir.exists("amcfg.new")) << query;
  EXPECT_EQ(editor.messages(), messages) << query;
}

// A query whose name is no option line of the file (a line without '_' is none) is no update:
// the page, and no update in the log.
TEST(ConfigEditorUpdate, QueryThatNamesNoOptionIsNoUpdate) {
  for (std::string query :
       {"abc", "x_y", "xy=1", "logoutx", "nothing_here=1", "x%0D_y=1", "X_Y=30", "%23+x_y=30"}) {
    expect_nothing_changed(query, {"Display configuration settings."});
  }
}

TEST(ConfigEditorUpdate, ControlCharactersAreRefused) {
  for (std::string query : {"x_y=a%0Db", "x_y=a%0Ab", "x_y=a%00b", "x_y=a%1Ab"}) {
    expect_nothing_changed(query, {"Updating configuration file: " + query,
                                   "Error - Refused option with a control character !",
                                   "Display configuration settings."});
  }
}

TEST(ConfigEditorUpdate, CrossSiteRequestsAreRefused) {
  const std::map<std::string, std::string> cross_site[] = {
      {{"HTTP_SEC_FETCH_SITE", "cross-site"}},
      {{"HTTP_SEC_FETCH_SITE", "same-site"}},
      {{"HTTP_HOST", "amw.local"}, {"HTTP_REFERER", "http://elsewhere.example/page"}},
  };
  // The first two cases are refused on the fetch header alone, the third because the referring
  // page's host differs from HTTP_HOST.
  for (const auto& environment : cross_site) {
    expect_nothing_changed(
        "x_y=30",
        {"Updating configuration file: x_y=30", "Refused cross-site request: update_option",
         "Display configuration settings."},
        environment);
  }
  // The counterpart: a referring page on the same host is accepted, so the mere presence of these
  // headers does not cause the refusal.
  editor_dir editor(update_base);
  editor.run("x_y=30", {{"HTTP_HOST", "amw.local"},
                        {"HTTP_REFERER", "http://amw.local/cgi-bin/amw_config.exe"}});
  EXPECT_EQ(editor.ansamat_cfg(), both_x_y("x_y=30"));
}

TEST(ConfigEditorUpdate, MissingFileIsReportedAndNothingIsCreated) {
  editor_dir editor(nullptr);
  cgi_result result = editor.run("x_y=30");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, warning_answer("Cant open ansamat.cfg"));
  EXPECT_EQ(editor.messages(), (std::vector<std::string>{"Display configuration settings.",
                                                         "Error - Cant open ansamat.cfg !"}));
  EXPECT_FALSE(editor.dir.exists("ansamat.cfg"));
  EXPECT_FALSE(editor.dir.exists("amcfg.new"));
  EXPECT_FALSE(editor.dir.exists("am-cfg.old"));
}

TEST(ConfigEditorUpdate, PreviousFileThatCannotBeKeptLeavesTheFile) {
  editor_dir editor(update_base);
  editor.dir.write("am-cfg.old/in_the_way", "x");  // a directory cannot be replaced by a file
  cgi_result result = editor.run("x_y=30");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, warning_answer("Cant rename (write) ansamat.cfg"));
  EXPECT_EQ(editor.messages(),
            (std::vector<std::string>{"Updating configuration file: x_y=30",
                                      "Error - Cant rename (write) ansamat.cfg !"}));
  // Keeping the previous file is a condition for the update: when that fails, the old content
  // stays in force and the prepared new file is removed as well.
  EXPECT_EQ(editor.ansamat_cfg(), update_base);
  EXPECT_FALSE(editor.dir.exists("amcfg.new"));
}

TEST(ConfigEditorDispatch, WhoGetsWhat) {
  // The text stops within the title, so it matches whatever the login page appends there.
  const std::string login_form_start = header +
                                       "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n <meta "
                                       "name=\"viewport\" content=\"width=device-width, "
                                       "initial-scale=1\">\r\n <title>AnsaMatWeb - Security Check";
  struct {
    std::string name;
    std::string extra_config;
    std::string query;
    std::string output_start;
    // An empty string is found at position 0 of any output, so a case that leaves this empty
    // checks only the start.
    std::string output_has;
    std::string body = "";  // a posted form
  } cases[] = {
      {"logout without session", "", "logout", header, "Thanks for using AnsaMatWeb"},
      {"no session, empty query", "", "", login_form_start, ""},
      {"no session, update", "", "x_y=30", login_form_start, ""},
      {"a failed login is never an option", "amw_user=me\r\namw_password=pw\r\n", "",
       login_form_start, "", "name=x_y=30"},
      {"nor a login by GET", "amw_user=me\r\namw_password=pw\r\n", "name=me&password=pw",
       login_form_start, ""},
      {"limited client", "free_access_for_ip=192.168.1.20\r\nlimit_for_ip=1\r\n", "x_y=30", header,
       "This page is not available from your address."},
      {"limited client, list", "free_access_for_ip=192.168.1.20\r\nlimit_for_ip=1\r\n", "", header,
       "This page is not available from your address."},
  };
  for (const auto& c : cases) {
    // editor_dir is not used, because its configuration admits the client in every case; here each
    // case brings its own access lines.
    temp_dir dir;
    write_web_config(dir, "html_body_line=<body>\r\n" + c.extra_config);
    dir.write("amw_limited.cfg", "192.168.1.20|Privat\r\n");
    dir.write("ansamat.cfg", update_base);
    cgi_result result = run_cgi({.program = "amw_config",
                                 .query = c.query,
                                 .environment = {{"ANSAMAT", dir.path()}},
                                 .body = c.body});
    EXPECT_EQ(result.exit_code, 0) << c.name;
    EXPECT_TRUE(result.output.starts_with(c.output_start)) << c.name << "\n" << result.output;
    EXPECT_NE(result.output.find(c.output_has), std::string::npos) << c.name;
    // other_opt is a name from update_base. Finding it would mean that the option list reached
    // someone who was not admitted to it.
    EXPECT_EQ(result.output.find("other_opt"), std::string::npos) << c.name;
    EXPECT_EQ(dir.read("ansamat.cfg"), update_base) << c.name;
    EXPECT_FALSE(dir.exists("am-cfg.old")) << c.name;
  }
}

TEST(ConfigEditorDispatch, SessionTokenAdmitsTheUpdate) {
  temp_dir dir;
  // No address has free access here, which leaves the session cookie as the only thing that can
  // admit the client.
  write_web_config(dir, "session_timeout=600\r\nhtml_body_line=<body>\r\n");
  auto cookie = write_session(dir);
  dir.write("ansamat.cfg", "x_y=1\r\n");
  cgi_result result = run_cgi({.program = "amw_config",
                               .query = "x_y=2",
                               .environment = {{"ANSAMAT", dir.path()}, cookie}});
  // The redirect names the same address that run_cgi sets as SCRIPT_NAME when a test gives none.
  EXPECT_EQ(result.output, see_other("/cgi-bin/amw_config?saved=1#option1"));
  EXPECT_EQ(dir.read("ansamat.cfg"), "x_y=2\r\n");
}

// What a browser makes of an attribute value of the page.
std::string html_unescaped(std::string text) {
  // "&amp;" must come last. Replaced first, it would turn "&amp;lt;" into "&lt;" and then into
  // "<", though the page meant the text "&lt;".
  const std::pair<std::string, std::string> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    // The search goes on behind the character just put in, so a fresh '&' is not taken as the
    // start of another entity: "&amp;amp;" becomes "&amp;" and stays so.
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, entity.size(), character);
  }
  return text;
}

// The name and value of every text field of the page, as the browser would send them.
std::vector<std::pair<std::string, std::string>> page_fields(const std::string& page) {
  std::vector<std::pair<std::string, std::string>> fields;
  // The pattern starts with the quote that closes the id attribute, so it depends on the attribute
  // order of option_row. The "Set" buttons do not match it and give no field.
  const std::string field_start = "\" type=text name=\"";
  const std::string value_start = "\" value=\"";
  for (size_t at = page.find(field_start); at != std::string::npos;
       at = page.find(field_start, at + 1)) {
    size_t name_begin = at + field_start.size();
    size_t value_at = page.find(value_start, name_begin);
    size_t value_begin = value_at + value_start.size();
    // The next quote is the end of the value, since a quote inside it is written as "&quot;".
    size_t value_end = page.find('"', value_begin);
    fields.emplace_back(html_unescaped(page.substr(name_begin, value_at - name_begin)),
                        html_unescaped(page.substr(value_begin, value_end - value_begin)));
  }
  return fields;
}

TEST(ConfigEditorRoundTrip, WhatThePageShowsIsWhatSetStores) {
  // Each line holds characters that form encoding or HTML escaping could damage, such as
  // backslashes, quotes, '%', '+', '&' and a leading space. All lines already end with CR LF, so
  // an update that rewrites the file with these line ends can leave it identical.
  const std::string original = crlf_lines({
      "voice_dir=c:\\voice\\",
      "greeting_text=say \"hi\" <now> & 'then'",
      "port_list=1,2, 3",
      "volume_pct=50%",
      " spaced_name=1+1",
      "a&b_c=x=y",
  });
  editor_dir editor(original);
  auto fields = page_fields(editor.run("").output);
  // A hard stop, because fewer fields would let the loop pass without testing each option and
  // would make the index used at the end invalid.
  ASSERT_EQ(fields.size(), 6u);
  // Pressing "Set" on every option without typing changes nothing.
  for (const auto& [name, value] : fields) {
    // Name and value go through the same steps as in a browser: unescaped from the page, then
    // encoded for the query.
    editor.run(form_encoded(name) + "=" + form_encoded(value));
    EXPECT_EQ(editor.ansamat_cfg(), original) << name;
  }
  // A typed value is stored as typed and shown again unchanged.
  const std::string typed = "d:\\new dir\\ \"quoted\", 100% <b>&amp;</b> 'x' a+b=c";
  // The typed text contains a literal "&amp;", which survives only if it is escaped once and
  // unescaped once, and a '+', which has to travel as "%2B" so that it is not read as a space.
  editor.run(form_encoded("greeting_text") + "=" + form_encoded(typed));
  cgi_result result = editor.run("");
  EXPECT_EQ(editor.ansamat_cfg(),
            crlf_lines({"voice_dir=c:\\voice\\", "greeting_text=" + typed, "port_list=1,2, 3",
                        "volume_pct=50%", " spaced_name=1+1", "a&b_c=x=y"}));
  EXPECT_EQ(page_fields(result.output)[1], std::make_pair(std::string("greeting_text"), typed));
}

TEST(ConfigEditorConcurrency, UpdatesFromManyProcessesAreAllKept) {
  constexpr int writers = 8;
  constexpr int updates_each = 10;
  // Each writer has an option of its own, so the writers never disagree about a value. An update
  // can be lost only when one process writes back a file it read before another had finished its
  // change.
  std::vector<std::string> lines = {"# the answering machine's options"};
  for (int k = 0; k < writers; ++k) lines.push_back("opt_" + std::to_string(k) + "=start");
  lines.push_back("kept_line_without_value");
  editor_dir editor(crlf_lines(lines));
  const std::string file = editor.dir.path() + "ansamat.cfg";

  // The callbacks capture by reference. request and page_ok run in the forked writers on their
  // copies of these variables, is_whole in the test process.
  concurrent_outcome outcome = run_while_reading({
      .writers = writers,
      .rounds = updates_each,
      .request =
          [&](int k, int i) {
            return cgi_call{.program = "amw_config",
                            .query = "opt_" + std::to_string(k) + "=" + std::to_string(i),
                            .environment = {{"ANSAMAT", editor.dir.path()}}};
          },
      .page_ok =
          [](const std::string& output) {
            return output.starts_with(
                "Status: 303 See Other\r\nLocation: /cgi-bin/amw_config?saved=");
          },
      .watched_file = file,
      // Meanwhile a reader, as the answering machine would be, must always find a whole file.
      .is_whole =
          [&](const std::string& content) {
            // The first and the last line together mark a whole file: an empty or cut one lacks
            // the end, whichever values the options have at that moment.
            return content.starts_with(lines.front()) &&
                   content.ends_with("kept_line_without_value\r\n");
          },
  });
  EXPECT_EQ(outcome.absent, 0) << "of " << outcome.reads << " reads";
  EXPECT_EQ(outcome.partial, 0) << "of " << outcome.reads << " reads";
  EXPECT_EQ(outcome.failed_writers, 0);

  std::vector<std::string> final_lines = {lines.front()};
  // Rounds count from 0 and each writer runs its own in order, so with 10 updates every option
  // must end at 9. A lower value or "start" means that an update was overwritten.
  for (int k = 0; k < writers; ++k)
    final_lines.push_back("opt_" + std::to_string(k) + "=" + std::to_string(updates_each - 1));
  final_lines.push_back("kept_line_without_value");
  EXPECT_EQ(editor.ansamat_cfg(), crlf_lines(final_lines));
}

// The forms post; the 303 leads to "saved=" and the option's row, where the page says "Saved"
// with the line as the file now holds it. A value refused stays in its field at its row.
TEST(ConfigEditorUpdate, PostedOptionIsSavedAtItsRowAndARefusedOneKeptThere) {
  editor_dir editor("# comment\r\nx_y=1\r\ngreeting_text=Hallo\r\n");
  cgi_result posted = run_cgi({.program = "amw_config",
                               .environment = {{"ANSAMAT", editor.dir.path()}},
                               .body = "greeting_text=Gr%C3%BC%C3%9Fe"});
  EXPECT_EQ(posted.output, see_other("/cgi-bin/amw_config?saved=2#option2"));
  EXPECT_EQ(editor.ansamat_cfg(),
            "# comment\r\nx_y=1\r\ngreeting_text=Gr\x81\xe1"
            "e\r\n");
  const std::string saved_row =
      option_row(2, "greeting_text", "Gr&#252;&#223;e") +
      crlf_lines({"<tr><td class=\"notice\" colspan=3 role=\"status\">",
                  "<b>Saved:</b> greeting_text=Gr&#252;&#223;e", "</td></tr>"});
  EXPECT_EQ(editor.run("saved=2").output,
            header + page_top + option_row(1, "x_y", "1") + saved_row + page_end);
  // A row that is not one, or not a number, says nothing: a link cannot make the page speak.
  for (const char* query : {"saved=3", "saved=0", "saved=%3Cb%3E", "saved="})
    EXPECT_EQ(editor.run(query).output, editor.run("").output) << query;

  const std::string before = editor.ansamat_cfg();
  cgi_result refused = run_cgi({.program = "amw_config",
                                .environment = {{"ANSAMAT", editor.dir.path()}},
                                .body = "greeting_text=5+%E2%82%AC+%22x%22"});
  const std::string refused_row =
      option_row(2, "greeting_text", "5 &#8364; &quot;x&quot;", "/cgi-bin/amw_config.exe", true) +
      crlf_lines({"<tr><td class=\"notice\" colspan=3 role=\"status\">",
                  "<font id=\"option2-refusal\" class=\"refusal\" color=red><b>Refused: the value "
                  "of greeting_text holds &#8364;, which the answering machine cannot store. "
                  "Nothing was changed.</b></font><br>",
                  "</td></tr>"});
  EXPECT_EQ(refused.output, header + page_top + option_row(1, "x_y", "1") + refused_row + page_end);
  EXPECT_EQ(editor.ansamat_cfg(), before);
  // The update by a GET query works as it always did.
  EXPECT_EQ(editor.run("x_y=7").output, see_other("/cgi-bin/amw_config?saved=1#option1"));
  EXPECT_EQ(editor.ansamat_cfg(),
            "# comment\r\nx_y=7\r\ngreeting_text=Gr\x81\xe1"
            "e\r\n");
}

// Whether the query names an option is learnt once, by the field filter's search, and the copy
// then finds its line again: wherever the line stands in the file, both must agree.
TEST(ConfigEditorUpdate, OptionIsFoundWhereverItsLineStands) {
  const std::string filler = "filler_option=" + std::string(60, 'f') + "\r\n";
  std::string block_edge;  // the option's line begins a few bytes before the 64 KiB read block
  while (block_edge.size() + filler.size() < 64 * 1024 - 5) block_edge += filler;
  block_edge.append(64 * 1024 - 5 - block_edge.size(), '#').append("\r\n");
  struct {
    const char* where;
    std::string before;
    std::string after;
  } cases[] = {
      {"first line", "", "other_opt=5\r\n"},
      {"after a line over 255 characters", "long_opt=" + std::string(400, 'v') + "\r\n", ""},
      {"across the read block's edge", block_edge, "other_opt=5\r\n"},
      {"after lone LF line ends", "a_b=1\nc_d=2\n", ""},
  };
  for (const auto& c : cases) {
    for (const char* end : {"\r\n", ""}) {  // the last line with and without its end
      editor_dir editor(c.before + "x_y=1" + (c.after.empty() ? end : "\r\n") + c.after);
      cgi_result result = editor.run("x_y=30");
      EXPECT_TRUE(result.output.starts_with("Status: 303 See Other\r\n")) << c.where << end;
      EXPECT_NE(editor.ansamat_cfg().find("x_y=30\r\n"), std::string::npos) << c.where << end;
      EXPECT_EQ(editor.ansamat_cfg().find("x_y=1"), std::string::npos) << c.where << end;
    }
  }
  // Posted, the form bypasses the field filter: a name the file lacks still changes nothing.
  editor_dir editor("x_y=1\r\n");
  cgi_result posted = run_cgi({.program = "amw_config",
                               .environment = {{"ANSAMAT", editor.dir.path()}},
                               .body = "nothing_here=1"});
  EXPECT_TRUE(is_options_page(posted.output));
  EXPECT_EQ(editor.ansamat_cfg(), "x_y=1\r\n");
}

// A query of one field is taken by its name's form and the copy under the lock learns whether
// the file holds it: a name the file lacks, wherever the search would end, is answered as the
// page without a query, logged as such, and leaves the file and no new file behind.
TEST(ConfigEditorUpdate, AnOptionTheFileLacksIsAnsweredAsNoQuery) {
  const std::string long_line = "long_opt=" + std::string(400, 'v') + "\r\n";
  struct {
    const char* what;
    std::string file;
    std::string query;
  } cases[] = {
      {"a name no line has", "x_y=1\r\nab_c=2\r\n", "x_z=30"},
      {"a name that begins a longer one", "x_yz=1\r\n", "x_y=30"},
      {"a comment of the name", "#x_y=1\r\nx_z=2", "x_y=30"},
      {"after a line over 255 characters", long_line + "x_z=1\r\n", "x_y=30"},
      {"lone LF line ends", "x_z=1\nx_yy=2\n", "x_y=30"},
      {"an encoded name", "x_y=1\r\n", "x%5Fq=30"},
  };
  for (const auto& c : cases) {
    editor_dir editor(c.file);
    const cgi_result plain = editor.run("");
    const std::vector<std::string> plain_log = editor.messages();
    const cgi_result result = editor.run(c.query);
    EXPECT_EQ(result.output, plain.output) << c.what;
    EXPECT_EQ(editor.messages(), plain_log) << c.what;
    EXPECT_EQ(editor.ansamat_cfg(), c.file) << c.what;
    EXPECT_FALSE(editor.dir.exists("am-cfg.new")) << c.what;
    EXPECT_FALSE(editor.dir.exists("am-cfg.old")) << c.what;
  }
}

}  // namespace
}  // namespace amw::test

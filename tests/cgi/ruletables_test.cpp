// ruletables_test.cpp: switching entries of the three rule tables, the failures of a
// switch, and who is served by the three editors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "cgi/concurrent_run.h"
#include "cgi/ruletables_fixture.h"

namespace amw::test {
namespace {

// Puts long_line at 325 characters, 25 before the CallBack and 300 in it, so any cut at 255 would
// show in the comparison.
const std::string long_callback(300, '9');

// The lines of the caller rules that toggles work on, and the table they make.
struct caller_lines {
  // Shares its key with anna, so a switch that also took comment lines would show up in the first
  // case.
  std::string comment = "# 0301111|Comment|*|*|*|*|1|*|*";
  std::string anna = "0301111|Anna|*|0|*|*|1|*|*";
  std::string bert = "0302222|Bert|*|0|*|*|0|*|*";
  // Differs from anna's key only by the leading space; switching 0301111 has to pass it by.
  std::string space = " 0301111|Space|*|0|*|*|1|*|*";
  // The flag is neither 0 nor 1. It counts as off, so the switch writes 1 and logs an activation
  // while anna, under the same key, goes from 1 to 0.
  std::string anna2 = "0301111|Anna 2|*|0|*|*|x|*|*";
  // Three fields where nine are expected. Switched, it becomes 123|Max|||||1||x: the last text
  // moves to field nine and the missing flag, field seven, turns to 1.
  std::string max = "123|Max|x";
  std::string hash = "#21|Hash|*|0|*|*|1|*|*";
  std::string empty_key = "|Empty key|*|0|*|*|1|*|*";
  std::string no_bar = "no bar line";
  std::string plus = "+4930|Plus|*|0|*|*|1|*|*";
  std::string star = "*5|Star|*|0|*|*|0|*|*";
  // A '#' makes a comment only at the start of a line; inside the key it is ordinary text, sent as
  // %23.
  std::string inner_hash = "a#1|Inner hash|*|0|*|*|1|*|*";
  std::string bars = "0308888|Bars|*|0|*|*|1|*|cb|with|bars";
  std::string long_line = "0309999|Long|*|0|*|*|1|*|" + long_callback;
};

// The table as the answering machine left it: mixed line ends, no line end at the end.
const caller_lines original;
// The bare CR after bert and the bare LF after anna and max each end a line, and the doubled CR LF
// after anna2 is an empty line that must survive. The kept old table is compared with exactly
// these bytes.
const std::string caller_base = original.comment + "\r\n" + original.anna + "\n" + original.bert +
                                "\r" + original.space + "\r\n" + original.anna2 + "\r\n\r\n" +
                                original.max + "\n" + original.hash + "\r\n" + original.empty_key +
                                "\r\n" + original.no_bar + "\r\n" + original.plus + "\r\n" +
                                original.star + "\r\n" + original.inner_hash + "\r\n" +
                                original.bars + "\r\n" + original.long_line;

// The table as a toggle writes it back.
std::string rewritten(const caller_lines& l) {
  // The order must follow caller_base, with "" for its empty line. A line added to caller_lines
  // has to be entered in both places, or every comparison of the whole table fails.
  return crlf_lines({l.comment, l.anna, l.bert, l.space, l.anna2, "", l.max, l.hash, l.empty_key,
                     l.no_bar, l.plus, l.star, l.inner_hash, l.bars, l.long_line});
}

// Names the state after the switch: this text is logged when the flag becomes 1, the other when it
// becomes 0. The spelling is compared with the log letter by letter.
std::string on(const std::string& name) { return "Aktivating callerrules for \"" + name + "\"."; }
std::string off(const std::string& name) {
  return "Deaktivating callerrules for \"" + name + "\".";
}

// Each case names only the lines that change; the other members of caller_lines keep their
// defaults, so comparing the whole file also proves that the neighbours were left alone. An empty
// {} expects the same lines and no log entry.
TEST(EntryToggle, SwitchesEveryEntryOfTheKeyAndKeepsThePreviousTable) {
  struct {
    std::string query;
    caller_lines after;
    std::vector<std::string> logged;
  } cases[] = {
      // Both entries of the key, each from its own flag; other lines stay.
      {"skipstatus=0301111",
       {.anna = "0301111|Anna|*|0|*|*|0|*|*", .anna2 = "0301111|Anna 2|*|0|*|*|1|*|*"},
       {off("Anna"), on("Anna 2")}},
      {"skipstatus=0302222", {.bert = "0302222|Bert|*|0|*|*|1|*|*"}, {on("Bert")}},
      // A short line gets all its separators; its text after the last '|' is the CallBack.
      {"skipstatus=123", {.max = "123|Max|||||1||x"}, {on("Max")}},
      // The empty key: the line that begins with '|' and the line without any.
      {"skipstatus=",
       {.empty_key = "|Empty key|*|0|*|*|0|*|*", .no_bar = "||||||1||no bar line"},
       {off("Empty key"), on("")}},
      // Keys arrive percent-encoded, as the list links send them.
      {"skipstatus=%2B4930", {.plus = "+4930|Plus|*|0|*|*|0|*|*"}, {off("Plus")}},
      {"skipstatus=%2A5", {.star = "*5|Star|*|0|*|*|1|*|*"}, {on("Star")}},
      {"skipstatus=*5", {.star = "*5|Star|*|0|*|*|1|*|*"}, {on("Star")}},
      {"skipstatus=a%231", {.inner_hash = "a#1|Inner hash|*|0|*|*|0|*|*"}, {off("Inner hash")}},
      // A '+' is a space in a form-encoded value: no key begins with one.
      {"skipstatus=+4930", {}, {}},
      // Comments and lines beginning with a space are never switched.
      {"skipstatus=%2321", {}, {}},
      {"skipstatus=%200301111", {}, {}},
      // Separators in the last field stay there.
      {"skipstatus=0308888", {.bars = "0308888|Bars|*|0|*|*|0|*|cb|with|bars"}, {off("Bars")}},
      // A line longer than 255 characters is switched and written back whole.
      {"skipstatus=0309999",
       {.long_line = "0309999|Long|*|0|*|*|0|*|" + long_callback},
       {off("Long")}},
      // No entry of the key: the same lines, each now ending with CR LF.
      {"skipstatus=0309", {}, {}},
      {"skipstatus=0301111%", {}, {}},
  };
  for (const auto& c : cases) {
    // A new directory for each case keeps switches from adding up. The older am-nam.old is there
    // to show that it gets replaced by the table as it was just before the switch.
    editor_data data({{"ansamat.nam", caller_base}, {"am-nam.old", "an older table\r\n"}});
    cgi_result result = data.run("amw_caller", c.query);
    EXPECT_EQ(result.exit_code, 0) << c.query;
    // The redirect is expected even when no entry has the key, so the answer alone does not tell
    // whether anything was switched; the table and the log do.
    EXPECT_TRUE(is_redirect_to_list(caller_editor, result.output)) << c.query << "\n"
                                                                   << result.output;
    EXPECT_EQ(data.dir.read("ansamat.nam"), rewritten(c.after)) << c.query;
    // The old table keeps its mixed line ends, since it is the previous file itself and not a
    // rewritten copy.
    EXPECT_EQ(data.dir.read("am-nam.old"), caller_base) << c.query;
    EXPECT_FALSE(data.dir.exists("am-nam.new")) << c.query;
    EXPECT_EQ(data.messages(), c.logged) << c.query;
  }
}

TEST(EntryToggle, ListAfterTheToggleShowsTheNewState) {
  editor_data data({{"ansamat.nam", caller_base}});
  const std::string bert_on =
      "<td><a href=\"/cgi-bin/amw_caller?skipstatus=0302222\"><img src=\"/pic/amw_caller1.gif\" "
      "border=0 alt=\"Switch off\" title=\"Switch off\"></a></td>\r\n "
      "<td>&nbsp;0302222&nbsp;</td>\r\n";
  EXPECT_EQ(data.run("amw_caller", "").output.find(bert_on), std::string::npos);
  data.run("amw_caller", "skipstatus=0302222");
  EXPECT_NE(data.run("amw_caller", "").output.find(bert_on), std::string::npos);
  // Switching again gives back the table itself.
  data.run("amw_caller", "skipstatus=0302222");
  EXPECT_EQ(data.dir.read("ansamat.nam"), rewritten({}));
}

// The editor looks for ansamat.prt and has to find the upper-case file. Writing back under the
// lower-case name would leave two tables side by side where file names have case.
TEST(EntryToggle, ReplacedTableKeepsTheNameItHasOnDisk) {
  editor_data data({{"ANSAMAT.PRT", "1|One|*|0|*|*|1|*|*\r\n"}});
  data.run("amw_ports", "skipstatus=1");
  EXPECT_EQ(data.dir.read("ANSAMAT.PRT"), "1|One|*|0|*|*|0|*|*\r\n");
  EXPECT_FALSE(data.dir.exists("ansamat.prt"));
  EXPECT_EQ(data.dir.read("am-prt.old"), "1|One|*|0|*|*|1|*|*\r\n");
}

TEST(EntryToggle, PortsChangeOnlyTheirFlag) {
  // The flag is the seventh field, as in the caller table. The byte \x81 lies outside ASCII and
  // must pass unchanged through the table and into the log message.
  const std::string ports =
      "4930123401|B\x81ro|c:\\wav\\hallo.wav|0|180|3|1|*|*\r\n"
      "4930123402|Privat|*|1|*|*|0|*|*\r\n";
  editor_data data({{"ansamat.prt", ports}});
  EXPECT_TRUE(
      is_redirect_to_list(ports_editor, data.run("amw_ports", "skipstatus=4930123401").output));
  EXPECT_EQ(data.dir.read("ansamat.prt"),
            "4930123401|B\x81ro|c:\\wav\\hallo.wav|0|180|3|0|*|*\r\n"
            "4930123402|Privat|*|1|*|*|0|*|*\r\n");
  // Only the latest switch is seen here, because run() removes the activity log before it starts
  // the program.
  EXPECT_EQ(data.messages(), (std::vector<std::string>{"Deaktivating port \"B\x81ro\"."}));
  data.run("amw_ports", "skipstatus=4930123401");
  // The whole original text comes back, since this table had CR LF line ends from the start.
  EXPECT_EQ(data.dir.read("ansamat.prt"), ports);
  EXPECT_EQ(data.messages(), (std::vector<std::string>{"Aktivating port \"B\x81ro\"."}));
}

// A table larger than the reader's block of 64 KiB, as an owner's port table may grow: the
// lines the toggle does not switch go out as runs of bytes, and must come out byte for byte,
// also where a block ends inside a long line, inside the switched entry or between its CR and
// LF; a lone LF is still made CR LF.
TEST(EntryToggle, ALargeTableKeepsEveryOtherLineByteForByte) {
  const size_t block = 64 * 1024;
  const std::string entry = "4930999999|Switched|*|0|*|*|1|*|note|after";
  auto port = [](size_t n) { return "49301" + std::to_string(10000 + n) + "|Port|*|0|*|*|1|*|*"; };
  std::string before, after;
  auto add = [&](const std::string& line_before, const std::string& line_after) {
    before += line_before + "\r\n";
    after += line_after + "\r\n";
  };
  size_t n = 0;
  // Up to just before the first block's end, then the entry across it.
  while (before.size() < block - 20) add(port(n), port(n)), ++n;
  add(entry, "4930999999|Switched|*|0|*|*|0|*|note|after");
  add("4930999998|Long|*|0|*|*|1|*|" + std::string(block, 'x'),
      "4930999998|Long|*|0|*|*|1|*|" + std::string(block, 'x'));
  add("# " + std::string(300, '#'), "# " + std::string(300, '#'));
  // The next block's end between a line's CR and its LF.
  while (before.size() % block != block - 1) {
    const std::string line =
        port(n++).substr(0, std::min<size_t>(30, block - 3 - before.size() % block));
    add(line, line);
  }
  add("4930999999x|Not the key|*|0|*|*|1|*|*", "4930999999x|Not the key|*|0|*|*|1|*|*");
  add(entry, "4930999999|Switched|*|0|*|*|0|*|note|after");
  before += "lone LF\n";
  after += "lone LF\r\n";
  add(port(n), port(n));
  editor_data data({{"ansamat.prt", before}});
  EXPECT_TRUE(
      is_redirect_to_list(ports_editor, data.run("amw_ports", "skipstatus=4930999999").output));
  EXPECT_EQ(data.dir.read("ansamat.prt"), after);
  EXPECT_EQ(data.dir.read("am-prt.old"), before);
  EXPECT_EQ(data.messages(), (std::vector<std::string>{"Deaktivating port \"Switched\".",
                                                       "Deaktivating port \"Switched\"."}));
}

TEST(EntryToggle, RemoteActionsNameTheirNumberAndKeepTextAfterTheFlag) {
  // The flag here is the sixth field and further text may follow it. The literal with \x81 is
  // split in two because the next letter, c, is a hex digit and would be read as part of the
  // escape.
  const std::vector<std::string> actions = {
      "*5|PlayNew| |0|0|1",
      "55|Callback|0301|0|0|1|R\x81"
      "ckruf|an Anna",
      "21#|Announce|c:\\wav\\urlaub.wav|1|0|0",
      "+1|c:\\bin\\relais.exe| |1|0|",
      "9|short",
  };
  // The member line is the index in actions of the one entry that changes. An empty flag, as in
  // the +1 entry, counts as off and becomes 1.
  struct {
    std::string query;
    size_t line;
    std::string after;
    std::string logged;
  } cases[] = {
      {"skipstatus=%2A5", 0, "*5|PlayNew| |0|0|0", "Deaktivating remote action for \"*5\"."},
      {"skipstatus=55", 1,
       "55|Callback|0301|0|0|0|R\x81"
       "ckruf|an Anna",
       "Deaktivating remote action for \"55\"."},
      {"skipstatus=21%23", 2, "21#|Announce|c:\\wav\\urlaub.wav|1|0|1",
       "Aktivating remote action for \"21#\"."},
      {"skipstatus=%2B1", 3, "+1|c:\\bin\\relais.exe| |1|0|1",
       "Aktivating remote action for \"+1\"."},
      // The flag is the last field: a short line's text after its '|' is the flag.
      {"skipstatus=9", 4, "9|||||1", "Aktivating remote action for \"9\"."},
  };
  for (const auto& c : cases) {
    editor_data data({{"ansamat.act", crlf_lines(actions)}});
    cgi_result result = data.run("amw_remote", c.query);
    EXPECT_TRUE(is_redirect_to_list(remote_editor, result.output)) << c.query;
    // The expected table is the original with one line exchanged, so a change to any other action
    // fails the comparison.
    std::vector<std::string> after = actions;
    after[c.line] = c.after;
    EXPECT_EQ(data.dir.read("ansamat.act"), crlf_lines(after)) << c.query;
    EXPECT_EQ(data.dir.read("am-act.old"), crlf_lines(actions)) << c.query;
    EXPECT_EQ(data.messages(), (std::vector<std::string>{c.logged})) << c.query;
  }
}

TEST(EntryToggleFailure, MissingTableIsReportedAndNothingIsCreated) {
  for (const editor_program& editor : all_editors) {
    // No files are given, so the directory holds the configuration but no table.
    editor_data data;
    cgi_result result = data.run(editor.program, "skipstatus=1");
    // A failed switch still ends with exit code 0: the warning page is a complete answer for the
    // web server to pass on.
    EXPECT_EQ(result.exit_code, 0) << editor.program;
    EXPECT_EQ(result.output, warning_answer("Cant open " + editor.table)) << editor.program;
    EXPECT_EQ(data.messages(),
              (std::vector<std::string>{"Error - Cant open " + editor.table + " !"}))
        << editor.program;
    // The failure has to come before the first write, or an empty table or a stray companion file
    // would stay behind.
    for (const std::string& name : {editor.table, editor.new_file, editor.old_file})
      EXPECT_FALSE(data.dir.exists(name)) << editor.program << " " << name;
  }
}

TEST(EntryToggleFailure, PreviousTableThatCannotBeKeptLeavesTheTable) {
  const std::string table = "1|One|*|0|*|*|1|*|*\r\n";
  // The wording differs between the editors and is matched exactly, so the remote editor has a
  // text of its own.
  const std::map<std::string, std::string> problems = {
      {"amw_caller", "Cant rename (write) ansamat.nam"},
      {"amw_ports", "Cant rename (write) ansamat.prt"},
      {"amw_remote", "Cant reacte (write) ansamat.act"},
  };
  for (const editor_program& editor : all_editors) {
    // A directory in the old file's place can be neither removed nor replaced by a link.
    editor_data data({{editor.table, table}, {editor.old_file + "/in_the_way", "x"}});
    cgi_result result = data.run(editor.program, "skipstatus=1");
    const std::string& problem = problems.at(editor.program);
    EXPECT_EQ(result.exit_code, 0) << editor.program;
    EXPECT_EQ(result.output, warning_answer(problem)) << editor.program;
    // Must be an ASSERT, since the next check reads the second message. The first one is not
    // compared; the error has to come after it.
    ASSERT_EQ(data.messages().size(), 2u) << editor.program;
    EXPECT_EQ(data.messages()[1], "Error - " + problem + " !") << editor.program;
    EXPECT_EQ(data.dir.read(editor.table), table) << editor.program;
    // The new file has already served its purpose when the old one cannot be kept, and must not be
    // left over.
    EXPECT_FALSE(data.dir.exists(editor.new_file)) << editor.program;
  }
}

// A directory in place of the new file is refused with the warning, never written into.
TEST(EntryToggleFailure, NewFileThatCannotBeMadeIsTold) {
  // The bare LF is deliberate: even a rewrite that changed no flag would turn it into CR LF and be
  // noticed.
  const std::string table = "1|One|*|0|*|*|1|*|*\n";
  editor_data data({{"ansamat.nam", table}, {"am-nam.new/in_the_way", "x"}});
  cgi_result result = data.run("amw_caller", "skipstatus=1");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, warning_answer("Cant create am-nam.new: File exists"));
  EXPECT_EQ(data.dir.read("ansamat.nam"), table);
  EXPECT_EQ(data.dir.read("am-nam.new/in_the_way"), "x");
  // The new file is made before the old table is kept, so a failure at this step leaves no
  // am-nam.old.
  EXPECT_FALSE(data.dir.exists("am-nam.old"));
  EXPECT_EQ(data.messages(),
            (std::vector<std::string>{"Error - Cant create am-nam.new: File exists !"}));
}

TEST(EntryToggleFailure, CrossSiteRequestsAreRefused) {
  // Three signs of a foreign page: the browser says cross-site, it says same-site, which is still
  // not the same origin, or the Referer names another host than the Host header.
  const std::map<std::string, std::string> cross_site[] = {
      {{"HTTP_SEC_FETCH_SITE", "cross-site"}},
      {{"HTTP_SEC_FETCH_SITE", "same-site"}},
      {{"HTTP_HOST", "amw.local"}, {"HTTP_REFERER", "http://elsewhere.example/page"}},
  };
  // One line serves all three editors. For callers the tenth field belongs to the CallBack, so the
  // permitted switch below changes the seventh field and leaves the final 1 alone.
  const std::string table = "1|One|*|0|*|*|1|*|*|1\n";
  for (const editor_program& editor : all_editors) {
    for (const auto& environment : cross_site) {
      editor_data data({{editor.table, table}});
      cgi_result result = data.run(editor.program, "skipstatus=1", environment);
      // A refused switch is answered with the ordinary list, not a warning; the refusal is seen
      // only in the log, ahead of the list's own message.
      EXPECT_TRUE(is_list_page(editor, result.output)) << editor.program;
      EXPECT_EQ(data.dir.read(editor.table), table) << editor.program;
      EXPECT_FALSE(data.dir.exists(editor.old_file)) << editor.program;
      EXPECT_EQ(data.messages(),
                (std::vector<std::string>{"Refused cross-site request: toggle_entry",
                                          editor.list_message}))
          << editor.program;
    }
  }
  // The editor's own pages may switch.
  editor_data data({{"ansamat.nam", table}});
  data.run("amw_caller", "skipstatus=1",
           {{"HTTP_HOST", "amw.local"}, {"HTTP_REFERER", "http://amw.local/cgi-bin/amw_caller"}});
  EXPECT_EQ(data.dir.read("ansamat.nam"), "1|One|*|0|*|*|0|*|*|1\r\n");
}

// Stops after the title, which is enough to tell the login form from other pages that open with
// the same header.
const std::string login_form_start =
    html_header +
    "<head>\r\n <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n "
    "<title>AnsaMatWeb - Security Check</title>\r\n";

TEST(RuleTableEditors, WhoGetsWhat) {
  const std::string account =
      editor_addresses() + "amw_user=owner\r\namw_password=secret\r\nsession_timeout=600\r\n";
  const std::string limited =
      editor_addresses() + "free_access_for_ip=192.168.1.20\r\nlimit_for_ip=1\r\n";
  const std::string table = "1|One|*|0|*|*|1|*|*\r\n";
  struct {
    std::string what;
    std::string config;
    std::string query;
    std::string output_start;  // "login": the cookies and a 303; "list": the list page
    std::string output_has;
    std::string body = "";  // a posted form
  } cases[] = {
      {"logout without session", account, "logout", html_header, "Thanks for using AnsaMatWeb"},
      {"no session", account, "", login_form_start, ""},
      {"no session, switch", account, "skipstatus=1", login_form_start, ""},
      {"login", account, "", "login", "", "name=owner&password=secret"},
      {"login by GET", account, "name=owner&password=secret", login_form_start, ""},
      {"failed login", account, "", login_form_start, "", "name=owner&password=wrong"},
      {"limited client", limited, "", html_header, "This page is not available from your address."},
      {"limited client, switch", limited, "skipstatus=1", html_header,
       "This page is not available from your address."},
      // A query that matches no row gets the list page, and changes nothing.
      {"no such key", editor_config_lines(), "skipstatus", "list", ""},
      {"keys have case", editor_config_lines(), "SKIPSTATUS=1", "list", ""},
      {"logout is the whole word", editor_config_lines(), "logoutx", "list", ""},
  };
  for (const editor_program& editor : all_editors) {
    for (const auto& c : cases) {
      editor_data data({{editor.table, table}, {"amw_limited.cfg", "192.168.1.20|Privat\r\n"}}, "",
                       c.config);
      cgi_result result = data.run(editor.program, c.query, {}, "192.168.1.20", c.body);
      const std::string what = editor.program + ": " + c.what;
      EXPECT_EQ(result.exit_code, 0) << what;
      if (c.output_start == "login") {
        EXPECT_TRUE(without_cookie_lines(result.output).starts_with("Status: 303 See Other\r\n"))
            << what << "\n"
            << result.output;
        EXPECT_EQ(secret_set_by(result.output).size(), 32u) << what;
      } else if (c.output_start == "list") {
        EXPECT_TRUE(is_list_page(editor, result.output)) << what << "\n" << result.output;
        EXPECT_EQ(data.messages(), (std::vector<std::string>{editor.list_message})) << what;
      } else {
        EXPECT_TRUE(result.output.starts_with(c.output_start)) << what << "\n" << result.output;
        EXPECT_EQ(result.output.find("One"), std::string::npos) << what;
      }
      EXPECT_NE(result.output.find(c.output_has), std::string::npos) << what;
      EXPECT_EQ(data.dir.read(editor.table), table) << what;
      EXPECT_FALSE(data.dir.exists(editor.old_file)) << what;
    }
  }
}

TEST(RuleTableEditors, EditFormIsTheCallerEditorsOnly) {
  for (const editor_program& editor : {ports_editor, remote_editor}) {
    editor_data data;
    EXPECT_TRUE(is_list_page(editor, data.run(editor.program, "editcaller=0").output))
        << editor.program;
  }
}

TEST(RuleTableEditors, SessionTokenAdmitsTheSwitch) {
  // Neither a free address nor an account is configured, which leaves the session written below as
  // the reason the switch is admitted.
  editor_data data({{"ansamat.nam", "1|One|*|0|*|*|1|*|*\r\n"}}, "",
                   editor_addresses() + "session_timeout=600\r\n");
  // Has to come before the request: it puts the session into the data directory and returns the
  // environment entry with the matching cookie.
  auto cookie = write_session(data.dir);
  EXPECT_TRUE(
      is_redirect_to_list(caller_editor, data.run("amw_caller", "skipstatus=1", {cookie}).output));
  EXPECT_EQ(data.dir.read("ansamat.nam"), "1|One|*|0|*|*|0|*|*\r\n");
}

// The switches that one process logged for an entry, in order.
std::vector<std::string> switches_of(const std::vector<std::string>& messages,
                                     const std::string& name) {
  // Many processes write to one log, so their lines are mixed; picking by name restores each
  // entry's own sequence. The closing quote in the compared ending keeps Name 1 from matching Name
  // 10.
  std::vector<std::string> found;
  for (const std::string& message : messages)
    if (message.ends_with("callerrules for \"" + name + "\".")) found.push_back(message);
  return found;
}

TEST(EntryToggleConcurrency, SwitchesFromManyProcessesAreAllKept) {
  constexpr int writers = 8;
  // Must stay even, or the flags would not return to 1 and the final comparison with the first
  // table would fail.
  constexpr int switches_each = 20;
  std::vector<std::string> lines = {"# the caller rules"};
  for (int k = 0; k < writers; ++k)
    lines.push_back("03000" + std::to_string(k) + "|Name " + std::to_string(k) + "|*|0|*|*|1|*|*");
  // This entry is not switched by any writer, so it can mark the end of a whole table as the
  // comment line marks its beginning.
  lines.push_back("0309999|Last|*|0|*|*|1|*|*");
  const std::string table = crlf_lines(lines);
  editor_data data({{"ansamat.nam", table}});
  const std::string file = data.dir.path() + "ansamat.nam";

  // The calls are built here and not through data.run(), which deletes the log before each run and
  // would destroy the lines of the other processes.
  concurrent_outcome outcome = run_while_reading({
      .writers = writers,
      .rounds = switches_each,
      .request =
          [&](int k, int) {
            // The round is ignored: writer k switches the same key 20 times, and no two writers
            // share a key. A lost change can then only come from one process writing back a table
            // it read too early.
            return cgi_call{.program = "amw_caller",
                            .query = "skipstatus=03000" + std::to_string(k),
                            .environment = {{"ANSAMAT", data.dir.path()}}};
          },
      .page_ok =
          [](const std::string& output) { return is_redirect_to_list(caller_editor, output); },
      .watched_file = file,
      // Meanwhile a reader, as the answering machine would be, must always find a whole table.
      .is_whole =
          [&](const std::string& content) {
            // A switch exchanges one character for another, 0 for 1 or back, so the size stays
            // constant and a table with a piece missing in the middle is caught too.
            return content.starts_with(lines.front()) && content.ends_with(lines.back() + "\r\n") &&
                   content.size() == table.size();
          },
  });
  EXPECT_EQ(outcome.absent, 0) << "of " << outcome.reads << " reads";
  EXPECT_EQ(outcome.partial, 0) << "of " << outcome.reads << " reads";
  EXPECT_EQ(outcome.failed_writers, 0);

  // Every switch saw the one before it: an even number of them gives the table back, and
  // each entry's log lines alternate.
  EXPECT_EQ(data.dir.read("ansamat.nam"), table);
  // The table alone is not enough, since an even number of lost switches for an entry would cancel
  // out; the order of the log lines exposes them.
  const std::vector<std::string> messages = logged_messages(data.dir.path() + "ansamatweb.log");
  for (int k = 0; k < writers; ++k) {
    const std::string name = "Name " + std::to_string(k);
    std::vector<std::string> expected;
    // Every entry starts with flag 1, so round 0 logs off, round 1 on, and so on to round 19: ten
    // of each. Two equal lines in a row would mean that a switch worked from an outdated table.
    for (int i = 0; i < switches_each; ++i) expected.push_back(i % 2 == 0 ? off(name) : on(name));
    EXPECT_EQ(switches_of(messages, name), expected) << name;
  }
}

}  // namespace
}  // namespace amw::test

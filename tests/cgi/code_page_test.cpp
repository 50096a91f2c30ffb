// code_page_test.cpp: the machine's code page through the programs: its text shown as
// character references, typed UTF-8 compared and stored in its bytes, and what it cannot hold
// refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

// U+00FC (u umlaut) as a form sends it, and the euro sign, which code page 437 lacks.
const std::string u_umlaut = "%C3%BC";
const std::string euro = "%E2%82%AC";

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// A data directory in code page 437 (or 850): a port "Büro" with two calls, one call for
// another port, a calls log and ansamat.cfg. The client's address is admitted.
class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override { configure(""); }

  void configure(const std::string& extra_config) {
    write_web_config(dir,
                     "free_access_for_ip=192.168.1.20\r\n"
                     "cgi_exe_name_amweb=/cgi-bin/ansamatweb\r\n"
                     "amw_calls_log=" +
                         dir.path() + "calls.log\r\n" + extra_config);
    dir.write("ansamat.prt", "1234|B\x81ro|*|0|*|*|1|*|*\r\n5678|Privat|*|0|*|*|1|*|*\r\n");
    add_call(dir, "", {.caller = "caller-0001", .target = "B\x81ro", .number = "0001"});
    add_call(dir, "", {.caller = "caller-0002", .target = "Privat", .number = "0002"});
    add_call(dir, "", {.caller = "Wei\xe1 \x9d", .target = "B\x81ro", .number = "0003"});
    dir.write("calls.log", crlf_lines({"01.02.2003 10:00:01 Anruf von M\x81ller ausgef\x81hrt",
                                       "01.02.2003 11:00:00 Anruf von Mueller",
                                       "02.02.2003 09:00:00 M\x81ller again"}));
    dir.write("ansamat.cfg", "greeting_text=Hallo\r\nvoice_path=c:\\voice\\\r\n");
  }

  cgi_result run(const std::string& program, const std::string& query) const {
    return run_cgi({.program = program, .query = query, .environment = {{"ANSAMAT", dir.path()}}});
  }

  std::string sort_rules() const { return dir.read("sortrule.sem.192.168.1.20"); }

  temp_dir dir;
};

bool has(const std::string& page, const std::string& text) {
  return page.find(text) != std::string::npos;
}

// Every byte of a page is ASCII: what the machine's files hold above 0x7F is a reference.
bool is_ascii(const std::string& page) {
  for (char c : page)
    if (static_cast<unsigned char>(c) > 0x7f) return false;
  return true;
}

TEST_F(CodePageTest, PortChosenInTheFilterNarrowsTheRowsAndShowsAsAReference) {
  EXPECT_EQ(run("ansamatweb", "sorting=&display=voice&target=B" + u_umlaut + "ro").output,
            see_other("/cgi-bin/ansamatweb"));
  cgi_result result = run("ansamatweb", "");
  EXPECT_EQ(sort_rules(),
            crlf_lines({"list_voice_record=0", "list_voice_call=1", "list_data_call=0",
                        "list_target=B\x81ro", "list_newest_first=0", "list_rows=0",
                        "list_search=", "list_page=1", "list_hide_no_message=0"}));
  EXPECT_TRUE(has(result.output, "<td>caller-0001</td>"));
  EXPECT_FALSE(has(result.output, "<td>caller-0002</td>"));
  // The choice first, then "All targets", then the port table's names.
  EXPECT_TRUE(has(result.output,
                  " <option>B&#252;ro\r\n <option>All targets\r\n"
                  " <option>B&#252;ro\r\n <option>Privat\r\n"));
  // The caller keeps its named entities; other bytes are references; so is the target cell.
  EXPECT_TRUE(has(result.output, "<td>Wei&szlig; &#165;</td>\r\n<td>B&#252;ro</td>"));
  EXPECT_TRUE(is_ascii(result.output));
}

// The other pages that show the machine's values: the rule tables keep the named letters
// where they had them, the delete question shows references.
TEST_F(CodePageTest, EveryPageWritesTheMachinesBytesAsReferences) {
  struct {
    std::string program, query, shown;
  } cases[] = {
      {"amw_ports", "", " <td>&nbsp;B&uuml;ro"},
      {"ansamatweb", "askdelete=0003", " <br> Wei&#223; &#165; <br> B&#252;ro"},
      {"ansamatweb", "callslog", "Anruf von Mueller"},
  };
  for (const auto& c : cases) {
    cgi_result result = run(c.program, c.query);
    EXPECT_TRUE(has(result.output, c.shown)) << c.program << "?" << c.query << result.output;
    EXPECT_TRUE(is_ascii(result.output)) << c.program << "?" << c.query;
  }
}

TEST_F(CodePageTest, CallsLogFilterFindsTheLinesOfTheTypedName) {
  cgi_result result = run("ansamatweb", "callslog=&listonly=M" + u_umlaut + "ller");
  EXPECT_TRUE(has(result.output, "name=\"listonly\" value=\"M&#252;ller\""));
  EXPECT_TRUE(has(result.output, "Anruf von M&#252;ller ausgef&#252;hrt"));
  EXPECT_TRUE(has(result.output, "M&#252;ller again"));
  EXPECT_FALSE(has(result.output, "Mueller"));
  EXPECT_TRUE(is_ascii(result.output));
}

TEST_F(CodePageTest, OptionValueIsStoredInTheCodePageAndShownBack) {
  run("amw_config", "greeting_text=Gr" + u_umlaut + "%C3%9Fe+aus+K%C3%B6ln");
  EXPECT_EQ(dir.read("ansamat.cfg"),
            "greeting_text=Gr\x81\xe1"
            "e aus K\x94ln\r\nvoice_path=c:\\voice\\\r\n");
  cgi_result page = run("amw_config", "");
  EXPECT_TRUE(has(page.output, "value=\"Gr&#252;&#223;e aus K&#246;ln\""));
  EXPECT_TRUE(is_ascii(page.output));
}

TEST_F(CodePageTest, CodePage850IsChosenByTheConfiguration) {
  configure("amw_code_page=850\r\n");
  // O with stroke is 0x9D in 850; 437 has the yen sign there.
  run("amw_config", "greeting_text=%C3%98re");
  EXPECT_EQ(dir.read("ansamat.cfg"), "greeting_text=\x9dre\r\nvoice_path=c:\\voice\\\r\n");
  cgi_result list = run("ansamatweb", "");
  EXPECT_TRUE(has(list.output, "<td>Wei&szlig; &#216;</td>"));
  // Pi is in 437 only.
  cgi_result refused = run("amw_config", "greeting_text=%CF%80");
  EXPECT_TRUE(has(refused.output, "holds &#960;, which the answering machine cannot store"));
  EXPECT_TRUE(has(dir.read("ansamatweb.log"), "holds U+03C0, which code page 850 lacks"));
}

// What the code page cannot hold, and what is not UTF-8, is refused with one line naming the
// field (and the characters the code page lacks; the log names their code points); nothing is
// stored.
TEST_F(CodePageTest, ValuesTheCodePageCannotHoldAreRefusedAndNothingChanges) {
  const std::string rules = crlf_lines(
      {"list_voice_record=1", "list_voice_call=1", "list_data_call=1", "list_target=Privat"});
  const std::string config = dir.read("ansamat.cfg");
  struct {
    std::string program, query, answer;
    std::string logged = answer;
  } cases[] = {
      {"ansamatweb", "sorting=&display=voice&target=5+" + euro,
       "Refused: the value of target holds &#8364;, which the answering machine cannot store.",
       "Refused: the value of target holds U+20AC, which code page 437 lacks."},
      {"ansamatweb", "sorting=&display=voice&target=B%FCro",
       "Refused: the value of target is not UTF-8 text."},
      {"ansamatweb", "sorting=&display=voice&target=%C0%AF",
       "Refused: the value of target is not UTF-8 text."},
      {"ansamatweb", "callslog=&listonly=" + euro,
       "Refused: the value of listonly holds &#8364;, which the answering machine cannot store.",
       "Refused: the value of listonly holds U+20AC, which code page 437 lacks."},
      {"ansamatweb", "callslog=&listonly=M%FCller",
       "Refused: the value of listonly is not UTF-8 text."},
      {"amw_config", "greeting_text=5+" + euro + "%E2%80%9E" + euro,
       "Refused: the value of greeting_text holds &#8364; &#8222;, which the answering machine "
       "cannot store.",
       "Refused: the value of greeting_text holds U+20AC U+201E, which code page 437 lacks."},
      {"amw_config", "greeting_text=%ED%A0%80",
       "Refused: the value of greeting_text is not UTF-8 text."},
      {"amw_config", "greeting_text=" + repeated(u_umlaut, 300),
       "Refused: the value of greeting_text does not fit its line of 255 characters."},
      {"ansamatweb", "sorting=&target=" + repeated(u_umlaut, 250),
       "Refused: the value of target does not fit its line of 255 characters."},
  };
  for (const auto& c : cases) {
    dir.write("sortrule.sem.192.168.1.20", rules);
    cgi_result result = run(c.program, c.query);
    EXPECT_EQ(result.exit_code, 0) << c.query;
    // Told on the page the form belongs to, with the menu bar.
    EXPECT_TRUE(has(result.output, "<nav>")) << c.query;
    EXPECT_TRUE(has(result.output, c.answer + " Nothing was changed.")) << c.query;
    EXPECT_EQ(sort_rules(), rules) << c.query;
    EXPECT_EQ(dir.read("ansamat.cfg"), config) << c.query;
    std::vector<std::string> logged = logged_messages(dir.path() + "ansamatweb.log");
    EXPECT_NE(std::find(logged.begin(), logged.end(), c.logged + " Nothing was changed."),
              logged.end())
        << c.query;
  }
}

// In UTF-8 a letter of the code page takes six characters of the query; the query is read
// whole, and only the decoded value is held to its line.
TEST_F(CodePageTest, LongQueriesArriveWhole) {
  const std::string value(200, '\x81');
  const std::string query = "greeting_text=" + repeated(u_umlaut, 200);
  ASSERT_EQ(query.size(), 1214u);
  run("amw_config", query);
  EXPECT_EQ(dir.read("ansamat.cfg"), "greeting_text=" + value + "\r\nvoice_path=c:\\voice\\\r\n");
  // The line of the file is 255 characters at most: 14 for the name, 241 for the value.
  run("amw_config", "greeting_text=" + repeated(u_umlaut, 241));
  EXPECT_EQ(dir.read("ansamat.cfg"),
            "greeting_text=" + std::string(241, '\x81') + "\r\nvoice_path=c:\\voice\\\r\n");
  cgi_result refused = run("amw_config", "greeting_text=" + repeated(u_umlaut, 242));
  EXPECT_TRUE(has(refused.output, "does not fit its line of 255 characters"));
  EXPECT_EQ(dir.read("ansamat.cfg"),
            "greeting_text=" + std::string(241, '\x81') + "\r\nvoice_path=c:\\voice\\\r\n");
}

TEST_F(CodePageTest, QueryOrBodyBeyond64KiBIsRefused) {
  // The refusal's line on a page with the menu bar.
  const std::string answer = line_page("", menu_bar({"/cgi-bin/ansamatweb"}), "Refused",
                                       "Refused: the request is longer than 64 KiB.");
  cgi_result query = run("amw_config", "greeting_text=" + std::string(64 * 1024, 'x'));
  EXPECT_EQ(query.output, answer);
  EXPECT_EQ(dir.read("ansamat.cfg"), "greeting_text=Hallo\r\nvoice_path=c:\\voice\\\r\n");
  // Exactly 64 KiB is taken (and refused as too long for its line, which is the value's rule).
  cgi_result at_limit = run("amw_config", "greeting_text=" + std::string(64 * 1024 - 14, 'x'));
  EXPECT_TRUE(has(at_limit.output, "does not fit its line of 255 characters"));
  // A body announced as longer is not read at all (what the test sends is its start only).
  cgi_result body = run_cgi({.program = "ansamatweb",
                             .environment = {{"ANSAMAT", dir.path()},
                                             {"REQUEST_METHOD", "POST"},
                                             {"CONTENT_LENGTH", "70000"}},
                             .body = "name=owner&password=" + std::string(1000, 'x')});
  EXPECT_EQ(body.output, answer);
}

}  // namespace
}  // namespace amw::test

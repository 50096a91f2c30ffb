// redirect_test.cpp: what every change of every program answers, and that the page it sends
// the browser to changes nothing more; refused requests keep the page they always got.
#include <gtest/gtest.h>

#include <map>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

// Runs the CGI programs on a temporary data directory and judges each request by two things: the
// exact output and a snapshot of the directory before and after. A change must answer with the
// redirect that see_other builds and alter the directory, while a refused one must answer with an
// HTML page and alter nothing. SetUp writes a configuration, one entry per rule table and three
// calls; configure writes the configuration again when a test needs other addresses or limits.
const std::string program_addresses =
    "cgi_exe_name_amweb=/cgi-bin/ansamatweb\r\ncgi_exe_name_caller=/cgi-bin/amw_caller\r\n"
    "cgi_exe_name_ports=/cgi-bin/amw_ports\r\ncgi_exe_name_remote=/cgi-bin/amw_remote\r\n"
    "cgi_exe_name_config=/cgi-bin/amw_config\r\n";

// The test framework builds a new fixture for each test, so every test starts with calls 0001 and
// 0002 in the data directory and 0003 in the trash. Within one test the directory carries over
// from request to request.
class ChangeAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configure(program_addresses);
    dir.write("ansamat.nam", "1|One|*|0|*|*|1|*|*\r\n");
    dir.write("ansamat.prt", "1|Port|*|0|*|*|1|*|*\r\n");
    dir.write("ansamat.act", "1|Act| |0|0|1\r\n");
    dir.write("ansamat.cfg", "x_y=1\r\n");
    add_call(dir, "", {.rec_time = "5", .number = "0001"});
    add_call(dir, "", {.rec_time = "5", .number = "0002"});
    add_call(dir, "trash/", {.rec_time = "5", .number = "0003"});
  }

  void configure(const std::string& lines) {
    // The free access line lets requests through without a session, so a login form never stands
    // in for the expected answer.
    write_web_config(dir, "free_access_for_ip=192.168.1.20\r\nhtml_body_line=<body>\r\n" + lines);
  }

  cgi_result run(const std::string& program, const std::string& query,
                 std::map<std::string, std::string> environment = {}) {
    // Set after the caller's values, so a test's own environment cannot point a program at another
    // directory.
    environment["ANSAMAT"] = dir.path();
    return run_cgi({.program = program, .query = query, .environment = environment});
  }

  temp_dir dir;
};

// The query of a location, as the browser sends it: between '?' and '#'.
std::string query_of(const std::string& location) {
  // For "/cgi-bin/ansamatweb?moved=0002#notice" the marks are at 19 and 30, so 30 - 19 - 1 = 10
  // characters, "moved=0002", are taken. Without a '#', find gives npos, the count stays huge and
  // substr stops at the end of the text.
  size_t question = location.find('?');
  if (question == std::string::npos) return "";
  return location.substr(question + 1, location.find('#') - question - 1);
}

bool is_html_page(const std::string& output) {
  return output.starts_with(html_page_header + "<!DOCTYPE html>\r\n<html lang=\"en\">");
}

// The order of the cases matters, because each starts from what the one before left. The first
// "trashcan" request switches to the trashcan view, so restoring 0003 there leads to #notice,
// while restoring 0002 in the data view led to #call0002. Call 0003 must go back to the trash
// before deletecall, and 0001 must be moved there before del_trash, or those steps would find
// nothing to remove.
TEST_F(ChangeAnswerTest, EveryChangeSendsTheBrowserOnAndItsPageChangesNothing) {
  // One after the other on the same directory, as a user would click them.
  const struct {
    std::string program, query, location;
  } cases[] = {
      {"ansamatweb", "change=0001", "/cgi-bin/ansamatweb#call0001"},
      {"ansamatweb", "sorting=&display=voice&display=recvoice&target=All+targets",
       "/cgi-bin/ansamatweb"},
      {"ansamatweb", "move_call=0002", "/cgi-bin/ansamatweb?moved=0002#notice"},
      {"ansamatweb", "restore_call=0002", "/cgi-bin/ansamatweb?restored=0002#call0002"},
      {"ansamatweb", "trashcan", "/cgi-bin/ansamatweb"},
      {"ansamatweb", "sorting=&display=data&target=All+targets", "/cgi-bin/ansamatweb"},
      {"ansamatweb", "change=0003", "/cgi-bin/ansamatweb#call0003"},
      {"ansamatweb", "restore_call=0003", "/cgi-bin/ansamatweb?restored=0003#notice"},
      {"ansamatweb", "move_call=0003", "/cgi-bin/ansamatweb?moved=0003#notice"},
      {"ansamatweb", "deletecall=0003", "/cgi-bin/ansamatweb"},
      {"ansamatweb", "move_call=0001", "/cgi-bin/ansamatweb?moved=0001#notice"},
      {"ansamatweb", "del_trash", "/cgi-bin/ansamatweb"},
      {"ansamatweb", "trashcan", "/cgi-bin/ansamatweb"},
      {"amw_caller", "skipstatus=1", "/cgi-bin/amw_caller"},
      {"amw_ports", "skipstatus=1", "/cgi-bin/amw_ports"},
      {"amw_remote", "skipstatus=1", "/cgi-bin/amw_remote"},
      {"amw_config", "x_y=2", "/cgi-bin/amw_config?saved=1#option1"},
  };
  for (const auto& c : cases) {
    // Taken anew for every case, so that an earlier step's change cannot pass for this one's.
    const auto before = snapshot(dir.path());
    cgi_result result = run(c.program, c.query);
    EXPECT_EQ(result.output, see_other(c.location)) << c.query;
    const auto changed = snapshot(dir.path());
    // A program that redirects without doing the work would pass the output check alone.
    EXPECT_NE(changed, before) << c.program << "?" << c.query << " changed nothing";
    // Reload and Back request this page: it shows the change and makes it no second time.
    cgi_result page = run(c.program, query_of(c.location));
    EXPECT_TRUE(is_html_page(page.output)) << c.location << "\n" << page.output;
    EXPECT_EQ(snapshot(dir.path()), changed) << c.location;
  }
  EXPECT_EQ(dir.read("ansamat.cfg"), "x_y=2\r\n");
  // Call 0001 was moved to the trash and then emptied out with it, so it may be in neither place.
  // The second "trashcan" request undid the first, so the semaphore is gone too.
  EXPECT_FALSE(dir.exists("trashcan.sem") || dir.exists("CALL0001.IDX") ||
               dir.exists("trash/CALL0001.IDX"));
}

TEST_F(ChangeAnswerTest, LocationIsTheConfiguredAddressOrTheRequestedOne) {
  // A byte a header cannot carry is sent encoded.
  configure("cgi_exe_name_amweb=/cgi bin/Anrufbeantw\x94rter\r\n");
  // The space becomes %20 and the byte 0x94 becomes %94, while the slashes stay as they are.
  EXPECT_EQ(run("ansamatweb", "change=0001").output,
            see_other("/cgi%20bin/Anrufbeantw%94rter#call0001"));
  // Without a configured address, the one the request came to.
  configure("");
  EXPECT_EQ(run("ansamatweb", "change=0001").output, see_other("/cgi-bin/ansamatweb#call0001"));
  EXPECT_EQ(run("amw_config", "x_y=3").output, see_other("/cgi-bin/amw_config?saved=1#option1"));
  // Without either, no Location at all: the page as before (an empty one would repeat it).
  cgi_result page = run("ansamatweb", "change=0001", {{"SCRIPT_NAME", "<unset>"}});
  EXPECT_TRUE(is_html_page(page.output)) << page.output;
}

// Reproduction: with the cgi_exe_name_* keys empty the 303 went to SCRIPT_NAME, and
// "//evil.example/x", "/\evil.example" or "https://evil.example/" sent the browser to that host.
TEST_F(ChangeAnswerTest, ARequestedAddressThatCouldNameAnotherHostGivesThePageItself) {
  configure("");
  // Browsers read two leading slashes as the start of a host name, treat a backslash like a slash
  // and drop a tab, so the first four all lead to a host. The others lack the leading slash, hold
  // a byte beyond ASCII, or are empty. Such a byte is encoded in a configured address but rules
  // out a requested one.
  for (const char* script : {"//evil.example/x", "/\\evil.example", "https://evil.example/",
                             "/\t/evil.example", "evil.example", "/\x81x", ""}) {
    cgi_result page = run("ansamatweb", "change=0001", {{"SCRIPT_NAME", script}});
    EXPECT_TRUE(is_html_page(page.output)) << '"' << script << "\"\n" << page.output;
    EXPECT_EQ(page.output.find("Location"), std::string::npos) << script;
  }
  // The counterpart: a plain path with one leading slash is still used, even outside /cgi-bin/.
  EXPECT_EQ(run("ansamatweb", "change=0001", {{"SCRIPT_NAME", "/amw/ansamatweb.cgi"}}).output,
            see_other("/amw/ansamatweb.cgi#call0001"));
}

TEST_F(ChangeAnswerTest, RefusedRequestsKeepTheirPage) {
  const std::map<std::string, std::string> cross_site = {{"HTTP_SEC_FETCH_SITE", "cross-site"}};
  // Cases without the cross-site header are refused for their content: a letter in the call
  // number, two digits instead of four, an encoded carriage return (%0D), or an option without
  // '='. The calls named by the cross-site cases exist, so a change let through would show in the
  // snapshot.
  const struct {
    std::string program, query;
    std::map<std::string, std::string> environment;
    std::string page_has;
  } cases[] = {
      {"ansamatweb", "change=0001", cross_site, "BEGIN CALLS TABLE"},
      {"ansamatweb", "change=12a4", {}, "BEGIN CALLS TABLE"},
      {"ansamatweb", "move_call=0001", cross_site, "BEGIN CALLS TABLE"},
      {"ansamatweb", "restore_call=0003", cross_site, "BEGIN CALLS TABLE"},
      {"ansamatweb", "restore_call=03", {}, "BEGIN CALLS TABLE"},
      {"ansamatweb", "deletecall=0001", cross_site, "BEGIN CALLS TABLE"},
      {"ansamatweb", "del_trash", cross_site, "BEGIN CALLS TABLE"},
      {"ansamatweb", "trashcan", cross_site, "BEGIN CALLS TABLE"},
      {"ansamatweb", "sorting=&target=a%0Db", {}, "BEGIN CALLS TABLE"},
      {"amw_caller", "skipstatus=1", cross_site, "<title>Ansamat-(Web)-Caller-List</title>"},
      {"amw_config", "x_y=a%0Db", {}, "<title>Ansamat-(Web)-Configuration</title>"},
      {"amw_config", "xy", {}, "<title>Ansamat-(Web)-Configuration</title>"},
  };
  for (const auto& c : cases) {
    const auto before = snapshot(dir.path());
    cgi_result result = run(c.program, c.query, c.environment);
    EXPECT_TRUE(is_html_page(result.output)) << c.query << "\n" << result.output;
    EXPECT_NE(result.output.find(c.page_has), std::string::npos) << c.query;
    EXPECT_EQ(snapshot(dir.path()), before) << c.query;
  }
  // A client limited to another target is refused the call's changes.
  configure(program_addresses + "limit_for_ip\r\n");
  // These requests carry no cross-site header, so the limit on the client is what refuses them. It
  // covers del_trash as well, though that names no single call.
  dir.write("amw_limited.cfg", "192.168.1.20|Office\r\n");
  for (const char* query : {"change=0001", "move_call=0001", "restore_call=0003", "del_trash"}) {
    const auto before = snapshot(dir.path());
    cgi_result result = run("ansamatweb", query);
    EXPECT_TRUE(is_html_page(result.output)) << query << "\n" << result.output;
    EXPECT_EQ(snapshot(dir.path()), before) << query;
  }
}

}  // namespace
}  // namespace amw::test

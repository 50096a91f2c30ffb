// stray_fields_test.cpp: fields that no program reads (what messengers and mailings append to
// a shared link) change no answer, wherever they stand, and every query gets a page.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"
#include "cgi/ruletables_fixture.h"

namespace amw::test {
namespace {

const std::string caller_table = "0301111|Anna|*|0|*|*|1|*|*\r\n";
const std::string options_file = "x_y=1\r\nother_opt=5\r\n";
const std::string calls_log = "01.01.2026 Busy line\r\n01.01.2026 Answered\r\n";

// One data directory for every page program: a call, the three tables, the machine's
// configuration and a calls log; no settings lines in the log, so a request's own lines are all.
void fill_data_directory(const editor_data& data) {
  const temp_dir& dir = data.dir;
  write_web_config(dir, editor_config_lines() +
                            "amw_log_settings=no\r\namw_calls_log=" + dir.path() + "calls.log\r\n");
  dir.write("ansamat.nam", caller_table);
  dir.write("ansamat.prt", "1|Port|*|*|*|*|1|*|*\r\n");
  dir.write("ansamat.act", "#21|Act|*|*|*|1\r\n");
  dir.write("ansamat.cfg", options_file);
  dir.write("calls.log", calls_log);
  add_call(dir, "", {.rec_time = "5", .number = "0001"});
}

TEST(StrayFields, AreRemovedWhereverTheyStandAndEveryQueryGetsAPage) {
  const std::string calls_list = "<title>AnsaMat-(Web)-Calls-List</title>";
  const std::string list_line = "Display calling list.";
  const std::string toggle_line = "Deaktivating callerrules for \"Anna\".";
  const std::string update_line = "Updating configuration file: x_y=30";
  struct {
    std::string program;
    std::string query;
    std::vector<std::string> logged;  // every message of the request
    std::string answer_has;
    bool changes = false;  // false: every file of the data directory stays as it was
  } cases[] = {
      // Alone: the program's main page and its log line.
      {"ansamatweb", "fbclid=IwAR0x", {list_line}, calls_list},
      {"ansamatweb", "utm_source=mail&utm_medium=email", {list_line}, calls_list},
      {"ansamatweb", "x", {list_line}, calls_list},
      {"ansamatweb", "logout&fbclid=1", {list_line}, calls_list},
      {"amw_caller", "fbclid=IwAR0x", {"Display caller list."}, "Ansamat-(Web)-Caller-List"},
      {"amw_ports", "utm_source=mail", {"Display ports list."}, "Ansamat-(Web)-Ports"},
      {"amw_remote", "x", {"Display remote control list."}, "Ansamat-(Web)-Remote-Action"},
      {"amw_config", "fbclid=1", {"Display configuration settings."}, "Configuration</title>"},
      {"amw_config",
       "utm_source=mail&utm_medium=x",
       {"Display configuration settings."},
       "Configuration</title>"},
      // Before and after a known key: the key's own answer, its values where they were.
      {"ansamatweb",
       "fbclid=1&change=0001",
       {"Change Status 0001"},
       "Location: /cgi-bin/ansamatweb#call0001",
       true},
      {"ansamatweb",
       "change=0001&utm_source=mail",
       {"Change Status 0001"},
       "Location: /cgi-bin/ansamatweb#call0001",
       true},
      {"ansamatweb",
       "callslog=&fbclid=1&listonly=Busy",
       {"Display calls log file."},
       "name=\"listonly\" value=\"Busy\""},
      {"ansamatweb",
       "callslog=&listonly=Busy&utm_source=x",
       {"Display calls log file."},
       "name=\"listonly\" value=\"Busy\""},
      {"amw_caller",
       "fbclid=1&skipstatus=0301111",
       {toggle_line},
       "Location: /cgi-bin/amw_caller",
       true},
      {"amw_caller",
       "skipstatus=0301111&fbclid=1",
       {toggle_line},
       "Location: /cgi-bin/amw_caller",
       true},
      {"amw_config", "x_y=30&fbclid=1", {update_line}, "Location: /cgi-bin/amw_config", true},
      {"amw_config", "utm_source=a&x_y=30", {update_line}, "Location: /cgi-bin/amw_config", true},
      // Rows that test a prefix still match by it.
      {"ansamatweb",
       "trashcanXYZ",
       {"De- Aktivating Trashcan-Mode."},
       "Location: /cgi-bin/ansamatweb",
       true},
      {"ansamatweb",
       "fbclid=1&trashcanXYZ",
       {"De- Aktivating Trashcan-Mode."},
       "Location: /cgi-bin/ansamatweb",
       true},
      {"ansamatweb", "callslogXYZ", {"Display calls log file."}, "<h2>calls.log</h2>"},
      {"ansamatweb", "utm_source=x&callslogXYZ", {"Display calls log file."}, "<h2>calls.log</h2>"},
  };
  for (const auto& c : cases) {
    const std::string what = c.program + "?" + c.query;
    editor_data fresh;
    fill_data_directory(fresh);
    const auto before = snapshot(fresh.dir.path());
    cgi_result result = fresh.run(c.program, c.query);
    EXPECT_EQ(result.exit_code, 0) << what;
    EXPECT_EQ(result.errors, "") << what;
    EXPECT_NE(result.output.find(c.answer_has), std::string::npos) << what << "\n" << result.output;
    EXPECT_EQ(fresh.messages(), c.logged) << what;
    if (!c.changes) {
      EXPECT_EQ(snapshot(fresh.dir.path()), before) << what;
    }
  }
}

}  // namespace
}  // namespace amw::test

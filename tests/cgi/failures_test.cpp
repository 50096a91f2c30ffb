// failures_test.cpp: a change that could not be made is told, never shown as done.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "cgi/cgi_run.h"
#include "cgi/ruletables_fixture.h"

namespace amw::test {
namespace {

// Each line carries its own line end because the text is appended as it stands to the config.
const std::string account = "amw_user=owner\r\namw_password=secret\r\nsession_timeout=600\r\n";

// Each case puts something in the way of one action's files (as root, permissions would not
// stop anything): a directory where a file is deleted or made, a link at a lock file.
struct failure_case {
  const char* what;
  // Runs before the call is added and before the program starts. The second directory lies outside
  // the data directory, for obstacles that point away from it.
  std::function<void(const temp_dir& data, const temp_dir& outside)> obstruct;
  std::string query;
  // "{data}" stands for the data directory's path, which is known only once the case runs.
  std::string problem;  // the page's and the log's text, after the data directory
  // When empty, the case runs with free access by address. Otherwise it is posted as a login form
  // and the config names an account instead.
  std::string body = "";
};

// Writing a file "x" below a name turns that name into a directory, and one that is not empty, so
// neither a delete nor a rename can clear it away.
const failure_case failure_cases[] = {
    {"delete", [](const temp_dir& d, const temp_dir&) { d.write("CALL0001.WAV/x", ""); },
     "deletecall=0001", "Cant delete CALL0001.WAV: Is a directory"},
    {"move",
     [](const temp_dir& d, const temp_dir&) {
       // Both names are blocked in the trashcan, and the problem reported is the one for the WAV
       // file.
       d.write("trash/CALL0001.WAV/x", "");
       d.write("trash/CALL0001.IDX/x", "");
     },
     "move_call=0001", "Cant move CALL0001.WAV: Is a directory"},
    {"status change",
     [](const temp_dir& d, const temp_dir&) { d.write(".CALL0001.IDX.new/x", ""); }, "change=0001",
     "Cant create .CALL0001.IDX.new: File exists"},
    {"trashcan switch", [](const temp_dir& d, const temp_dir&) { d.write("trashcan.sem/x", ""); },
     "trashcan", "Cant delete trashcan.sem: Is a directory"},
    {"login count",
     [](const temp_dir& d, const temp_dir&) { d.write(".amw_logins.dat.lock/x", ""); }, "",
     "Cant open .amw_logins.dat.lock: Is a directory", "name=owner&password=secret"},
    {"planted lock",
     [](const temp_dir& d, const temp_dir& o) {
       // The link's target does not exist, so opening the lock through it could create "made"
       // outside. The expected text is the system's error for a link that is refused. A failed
       // ASSERT here leaves only the lambda, not the test.
       ASSERT_EQ(::symlink((o.path() + "made").c_str(), (d.path() + ".callindex.lock").c_str()), 0);
     },
     "deletecall=0001", "Cant lock the calls in {data}: Too many levels of symbolic links"},
};

TEST(Failures, AreToldOnThePageAndInTheLogAndChangeNothing) {
  for (const failure_case& c : failure_cases) {
    temp_dir data, outside;
    write_web_config(data, c.body.empty() ? "free_access_for_ip=192.168.1.20\r\n" : account);
    c.obstruct(data, outside);
    add_call(data, "", {.number = "0001"});
    // The delete case already has a directory under this name, which must stay. In the other cases
    // this supplies a recording if add_call wrote none.
    if (!data.exists("CALL0001.WAV")) data.write("CALL0001.WAV", "wav");
    const std::string index = data.read("CALL0001.IDX");
    cgi_result result = run_cgi({.program = "ansamatweb",
                                 .query = c.query,
                                 .environment = {{"ANSAMAT", data.path()}},
                                 .body = c.body});
    std::string problem = c.problem;
    // Only the first "{data}" is replaced; 6 is its length.
    if (size_t at = problem.find("{data}"); at != std::string::npos)
      problem.replace(at, 6, data.path());
    EXPECT_EQ(result.exit_code, 0) << c.what << result.errors;
    EXPECT_EQ(result.output,
              line_page("", menu_bar({}), "Warning",
                        "<font color=red size=6>Warning !!! - " + problem + " !!!</font>"))
        << c.what;
    std::vector<std::string> logged = logged_messages(data.path() + "ansamatweb.log");
    // The error must be the last message, so nothing may be logged as done after it. An empty log
    // compares as "" and fails without calling back() on an empty vector.
    EXPECT_EQ(logged.empty() ? "" : logged.back(), "Error - " + problem + " !") << c.what;
    EXPECT_EQ(data.read("CALL0001.IDX"), index) << c.what;
    EXPECT_FALSE(outside.exists("made")) << c.what;
  }
}

}  // namespace
}  // namespace amw::test

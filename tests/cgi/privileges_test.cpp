// privileges_test.cpp: a program started as root runs as its directory's owner, or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "cgi/fixtures.h"
#include "cgi/session_fixture.h"

namespace amw::test {
namespace {

// Every name under the directory, with the owner's uid of each.
std::map<std::string, uid_t> owners_under(const std::string& directory) {
  std::map<std::string, uid_t> owners;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    struct stat info;
    if (::lstat(entry.path().c_str(), &info) == 0)
      owners[entry.path().string().substr(directory.size())] = info.st_uid;
  }
  return owners;
}

class PrivilegesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!unprivileged_owner()) GTEST_SKIP() << "needs root: the switch is made by root only";
    write_web_config(dir, base_config + "amw_log_settings=no\r\n");
    add_call(dir, "", {});
  }

  cgi_result run(const std::string& program, const std::string& query, const std::string& body = "",
                 const std::string& secret = "") {
    std::map<std::string, std::string> environment{{"ANSAMAT", dir.path()}};
    if (!secret.empty()) environment.insert(session_cookie(secret));
    return run_cgi({.program = program, .query = query, .environment = environment, .body = body});
  }

  temp_dir dir{fixture_ownership::as_made};
};

TEST_F(PrivilegesTest, ALoginAndAChangeLeaveEveryFileToTheDirectorysOwner) {
  hand_over(dir.path());
  const uid_t owner = unprivileged_owner()->user;
  // A wrong password first: it is counted in the logins file.
  ASSERT_EQ(run("ansamatweb", "", "name=owner&password=wrong").exit_code, 0);
  cgi_result login = run("ansamatweb", "", "name=owner&password=secret");
  ASSERT_EQ(login.exit_code, 0) << login.errors;
  std::string secret = secret_set_by(login.output);
  ASSERT_FALSE(secret.empty()) << login.output;
  cgi_result move = run("ansamatweb", "move_call=0001", "", secret);
  ASSERT_EQ(move.exit_code, 0) << move.errors;
  ASSERT_TRUE(dir.exists("trash/CALL0001.IDX")) << move.output;

  std::map<std::string, uid_t> owners = owners_under(dir.path());
  // What the login and the move make: the tokens, the logins and counts, the device key, the
  // activity log, and the locks of each.
  for (const std::string& made :
       {token_name(secret), std::string("amw_logins.dat"), std::string("amw_device.key"),
        std::string(".amw_device.key.lock"), std::string("ansamatweb.log")})
    EXPECT_TRUE(owners.contains(made)) << made << " was not made";
  for (const auto& [name, uid] : owners) EXPECT_EQ(uid, owner) << name << " belongs to " << uid;
}

TEST_F(PrivilegesTest, EveryProgramStopsOnADirectoryThatRootOwns) {
  const struct {
    const char* program;
    const char* query;
    const char* body;
  } cases[] = {
      {"ansamatweb", "", "name=owner&password=secret"},
      {"ansamatweb", "move_call=0001", ""},
      {"amw_caller", "", ""},
      {"amw_ports", "", ""},
      {"amw_remote", "", ""},
      {"amw_config", "", ""},
      {"amw_status", "status", ""},
  };
  const std::map<std::string, uid_t> before = owners_under(dir.path());
  for (const auto& c : cases) {
    cgi_result result = run(c.program, c.query, c.body);
    std::string what = std::string(c.program) + " " + c.query;
    EXPECT_EQ(result.exit_code, 77) << what;
    // One line, naming the directory and who to run it as; the browser gets a whole page.
    EXPECT_EQ(result.errors, std::string(c.program) + ": " + dir.path() +
                                 " belongs to root: run it as the web server's user: runuser -u "
                                 "www-data -- " +
                                 c.program + "\n")
        << what;
    EXPECT_TRUE(result.output.starts_with("Content-Type: text/html\r\n")) << what;
    EXPECT_NE(result.output.find(dir.path() + " belongs to root"), std::string::npos) << what;
    EXPECT_EQ(owners_under(dir.path()), before) << what << ": a file was made or removed";
  }
}

// The state directory is the one whose owner counts; its name, which the administrator chose,
// is written on the page as text.
TEST_F(PrivilegesTest, TheRefusalNamesTheStateDirectoryAsText) {
  ASSERT_EQ(::mkdir((dir.path() + "st<b>&").c_str(), 0755), 0);
  write_web_config(dir, base_config + "amw_state_path=" + dir.path() + "st<b>&\r\n");
  cgi_result result = run("amw_caller", "");
  EXPECT_EQ(result.exit_code, 77);
  EXPECT_NE(result.output.find(dir.path() + "st&lt;b&gt;&amp;/ belongs to root"), std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("<b>"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace amw::test

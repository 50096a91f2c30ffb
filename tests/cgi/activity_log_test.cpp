// activity_log_test.cpp: the activity log as an attacker meets it, through the programs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

const std::string forged = "01.01.2030/00:00:00 - 10.6.6.6 - User login !";

// Every route by which a request's bytes reach a log line; none may add a line of its own.
TEST(ActivityLog, NoRequestAddsALineOfItsOwn) {
  struct {
    const char* program;
    std::string query;
    std::string body;
  } routes[] = {
      {"ansamatweb", "", "name=x\r\n" + forged + "\r\nY&password="},  // posted login
      {"ansamatweb", "", "name=x\n" + forged + "\n&password="},       // a lone LF
      {"ansamatweb", "sorting=&target=\x1b[2K\r" + forged, ""},       // ESC sequence, lone CR
      {"amw_config", "a_b=1\x7f\r\n" + forged, ""},
  };
  for (const auto& route : routes) {
    temp_dir data;
    write_web_config(data,
                     "amw_user=owner\r\namw_password=secret\r\n"
                     "free_access_for_ip=192.168.1.20\r\n");
    data.write("ansamat.cfg", "a_b=0\r\n");
    cgi_result result = run_cgi({.program = route.program,
                                 .query = route.query,
                                 .environment = {{"ANSAMAT", data.path()}},
                                 .body = route.body});
    EXPECT_EQ(result.exit_code, 0) << route.query;
    std::string log = data.read("ansamatweb.log");
    // Every line begins with a time stamp of now, and no control byte is left but CR LF.
    for (size_t start = 0; start < log.size(); start = log.find("\r\n", start) + 2) {
      EXPECT_FALSE(log.compare(start, 10, forged, 0, 10) == 0) << route.query;
      size_t end = log.find("\r\n", start);
      ASSERT_NE(end, std::string::npos);
      for (size_t i = start; i < end; ++i)
        EXPECT_TRUE(static_cast<unsigned char>(log[i]) >= 0x20 && log[i] != 0x7f) << route.query;
    }
    EXPECT_NE(log.find("?" + forged), std::string::npos) << route.query;
  }
}

// A link in place of the log is not appended through, and the request is served all the same.
TEST(ActivityLog, ALinkInPlaceOfTheLogIsNotFollowed) {
  temp_dir data, outside;
  write_web_config(data, "free_access_for_ip=192.168.1.20\r\n");
  add_call(data, "", {.number = "0001"});
  outside.write("target", "precious");
  ASSERT_EQ(
      ::symlink((outside.path() + "target").c_str(), (data.path() + "ansamatweb.log").c_str()), 0);
  cgi_result result =
      run_cgi({.program = "ansamatweb", .query = "", .environment = {{"ANSAMAT", data.path()}}});
  EXPECT_EQ(result.exit_code, 0) << result.errors;
  EXPECT_NE(result.output.find("=0001\""), std::string::npos);
  EXPECT_EQ(outside.read("target"), "precious");
}

}  // namespace
}  // namespace amw::test

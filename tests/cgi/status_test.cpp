// status_test.cpp: amw_status run as the web server runs it, bytes compared.
#include <gtest/gtest.h>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

constexpr const char* plain_header = "Content-Type: text/plain\r\n\r\n";

class StatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_web_config(dir);
    // Data directory: 5 voice calls (3 with a recording: 2 unheard, 1 heard), 3 data calls,
    // one of them with a recording time (no kind of its own: counted as data).
    add_call(dir, "", {.number = "0001"});
    add_call(dir, "", {.number = "0002"});
    add_call(dir, "", {.rec_time = "12", .number = "0003", .heard = "0"});
    add_call(dir, "", {.rec_time = "00", .number = "0004", .heard = "0"});
    add_call(dir, "", {.rec_time = "7", .number = "0005", .heard = "2"});
    add_call(dir, "", {.number = "0006", .voice = "1"});
    add_call(dir, "", {.number = "0007", .voice = "x"});
    add_call(dir, "", {.rec_time = "5", .number = "0008", .voice = "1"});
    dir.write("call0009.idx", index_file({.number = "0009", .voice = "1"}));  // lower case
    // Trashcan: one unheard recording and one data call.
    add_call(dir, "trash/", {.rec_time = "3", .number = "0010"});
    add_call(dir, "trash/", {.number = "0011", .voice = "1"});
  }

  cgi_result status(const std::string& query) {
    return run_cgi(
        {.program = "amw_status", .query = query, .environment = {{"ANSAMAT", dir.path()}}});
  }

  temp_dir dir;
};

TEST_F(StatusTest, QueryForms) {
  struct {
    std::string query;
    std::string output;
  } cases[] = {
      {"status",
       std::string(plain_header) +
           " Anrufe insgesammt: 5  /  Aufnahmen: 3  /  Ungeh&ouml;rte: 2  /  Geh&ouml;rte: 1"
           "  /  Daten: 4\r\n"},
      {"status=1", std::string(plain_header) + "5\r\n"},
      {"status=2", std::string(plain_header) + "3\r\n"},
      {"status=3", std::string(plain_header) + "2\r\n"},
      {"status=4", std::string(plain_header) + "1\r\n"},
      {"status=5", std::string(plain_header) + "4\r\n"},
      {"statusX1", std::string(plain_header) + "5\r\n"},
      {"status=9", plain_header},
      {"statusx", plain_header},
      {"status&trashcan=yes", plain_header},
      {"status=2&trashcan=yes", std::string(plain_header) + "1\r\n"},
      {"status=5&trashcan=yes", std::string(plain_header) + "1\r\n"},
      // Reproduction: a query without "status" wrote nothing, and lighttpd and Apache answered
      // 500 ("End of script output before headers"). Now the head alone.
      {"Status", plain_header},
      {"stat", plain_header},
      {"", plain_header},
  };
  for (const auto& c : cases) {
    cgi_result result = status(c.query);
    EXPECT_EQ(result.output, c.output) << c.query;
    EXPECT_EQ(result.exit_code, 0) << c.query;
  }
}

// Reproduction: with no trashcan configured, trashcan=yes counted the calls of the program's
// current directory.
TEST_F(StatusTest, NoTrashcanCountsNothingAndNeverTheCurrentDirectory) {
  temp_dir other, cwd;
  write_web_config(other, "trashcan_path=\r\n");
  add_call(other, "", {.rec_time = "3", .number = "0001"});
  add_call(cwd, "", {.rec_time = "3", .number = "0002"});
  for (const char* query : {"status=1&trashcan=yes", "status=2&trashcan=yes"}) {
    cgi_result result = run_cgi({.program = "amw_status",
                                 .query = query,
                                 .environment = {{"ANSAMAT", other.path()}},
                                 .working_directory = cwd.path()});
    EXPECT_EQ(result.output, std::string(plain_header) + "0\r\n") << query;
  }
}

TEST_F(StatusTest, BrokenIndexFilesStillGiveAWellFormedAnswer) {
  temp_dir other;
  write_web_config(other);
  other.write("CALL0001.IDX", "short\r\nfile\r\n");                     // data call (line 8 empty)
  other.write("CALL0002.IDX", std::string("\0\xff\x1a\r\n\r", 5));      // binary
  other.write("CALL0003.IDX", std::string(100000, 'x') + "\r\n0\r\n");  // huge first line
  other.write("CALL0004.IDX/inner", "");                                // a directory
  cgi_result result = run_cgi(
      {.program = "amw_status", .query = "status=5", .environment = {{"ANSAMAT", other.path()}}});
  EXPECT_EQ(result.output, std::string(plain_header) + "3\r\n");
  EXPECT_EQ(result.exit_code, 0);
}

TEST(StatusConfig, MissingConfigurationGivesTheErrorPage) {
  temp_dir dir;
  cgi_result result = run_cgi(
      {.program = "amw_status", .query = "status", .environment = {{"ANSAMAT", dir.path()}}});
  EXPECT_EQ(
      result.output,
      html_page_header + "<!DOCTYPE html>\r\n<html lang=\"en\">\r\nansamatweb.cfg not found\r\n");
  EXPECT_EQ(result.exit_code, 0);
}

}  // namespace
}  // namespace amw::test

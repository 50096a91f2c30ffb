// status_test.cpp: amw_status run as the web server runs it, bytes compared.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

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
    add_call(
        dir, "",
        {.date = "24.12.2026", .time = "18:30", .rec_time = "12", .number = "0003", .heard = "0"});
    add_call(dir, "", {.rec_time = "00", .number = "0004", .heard = "0"});
    add_call(dir, "",
             {.date = "31.12.2099 (later)", .rec_time = "7", .number = "0005", .heard = "2"});
    add_call(dir, "", {.number = "0006", .voice = "1"});
    add_call(dir, "", {.number = "0007", .voice = "x"});
    add_call(dir, "", {.rec_time = "5", .number = "0008", .voice = "1"});
    dir.write("call0009.idx", index_file({.number = "0009", .voice = "1"}));  // lower case
    // Trashcan: one unheard recording and one data call.
    add_call(dir, "trash/", {.rec_time = "3", .number = "0010"});
    add_call(dir, "trash/", {.number = "0011", .voice = "1"});
  }

 public:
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

// The body of a JSON answer, its fields as jq reads them (the five counts and newest unless
// others are asked for), tab separated; empty when jq refuses it.
std::string json_fields(const std::string& output,
                        const std::string& fields_asked =
                            ".voice_calls,.recordings,.unheard,.heard,.data_calls,.newest") {
  temp_dir scratch;
  std::string body = output.substr(output.find("\r\n\r\n") + 4);
  scratch.write("answer.json", body);
  std::string command =
      "jq -er '[" + fields_asked + "] | @tsv' " + scratch.path() + "answer.json 2>/dev/null";
  std::string fields;
  if (FILE* jq = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, jq)) fields += buffer;
    ::pclose(jq);
  }
  return fields;
}

// The five numbers of the status line's single-count queries, as the JSON's fields begin.
std::string status_numbers(StatusTest& test, const std::string& suffix) {
  std::string numbers;
  for (char digit = '1'; digit <= '5'; ++digit) {
    std::string output = test.status(std::string("status=") + digit + suffix).output;
    std::string value = output.substr(std::strlen(plain_header));
    numbers += value.substr(0, value.find('\r')) + "\t";
  }
  return numbers;
}

TEST_F(StatusTest, JsonHasTheCountsOfTheStatusLine) {
  struct {
    std::string json_query;
    std::string status_suffix;
    std::string newest;
  } cases[] = {
      // The newest of the index lines in the machine's form; "31.12.2099 (later)" is not one.
      {"json", "", "2026-12-24T18:30:00"},
      {"json&trashcan=yes", "&trashcan=yes", "2003-03-07T09:05:41"},
  };
  for (const auto& c : cases) {
    cgi_result result = status(c.json_query);
    EXPECT_TRUE(result.output.starts_with("Content-Type: application/json\r\n\r\n{"))
        << result.output;
    EXPECT_EQ(json_fields(result.output), status_numbers(*this, c.status_suffix) + c.newest + "\n")
        << c.json_query;
    // The new messages the page's title counts: every unheard recording, none being judged.
    EXPECT_EQ(json_fields(result.output, ".new_messages"), json_fields(result.output, ".unheard"))
        << c.json_query;
    EXPECT_NE(json_fields(result.output, ".new_messages"), "0\n") << c.json_query;
  }
}

// An index whose date or time is not a real one is counted, and is never the newest.
TEST(StatusJson, NewestIsTheLatestRealMoment) {
  struct {
    std::string date, time;
  } impossible[] = {{"32.13.2026", "24:00:00"}, {"31.12.2026", "25:61:61"},
                    {"29.02.2026", "10:00"},    {"31.04.2026", "10:00"},
                    {"00.12.2026", "10:00"},    {"24.12.2026", "12:60"}};
  temp_dir dir;
  write_web_config(dir);
  dir.write("CALL0001.IDX",
            index_file({.date = "24.12.2026", .time = "18:30:00", .number = "0001"}));
  int number = 2;
  for (const auto& moment : impossible) {
    std::string call = "000" + std::to_string(number++);
    dir.write("CALL" + call + ".IDX",
              index_file({.date = moment.date, .time = moment.time, .number = call}));
  }
  cgi_result result =
      run_cgi({.program = "amw_status", .query = "json", .environment = {{"ANSAMAT", dir.path()}}});
  EXPECT_EQ(json_fields(result.output), "7\t0\t0\t0\t0\t2026-12-24T18:30:00\n") << result.output;
}

TEST(StatusJson, NoCallsGiveZerosAndNull) {
  temp_dir dir;
  write_web_config(dir);
  cgi_result result =
      run_cgi({.program = "amw_status", .query = "json", .environment = {{"ANSAMAT", dir.path()}}});
  EXPECT_EQ(result.output,
            "Content-Type: application/json\r\n\r\n{\"voice_calls\":0,\"recordings\":0,"
            "\"unheard\":0,\"new_messages\":0,\"no_message\":0,\"heard\":0,\"data_calls\":0,"
            "\"newest\":null}\r\n");
}

// Without a trashcan, the trashcan's counts are none: no other directory (the current one)
// is counted in its place.
TEST(StatusJson, NoTrashcanCountsNothing) {
  temp_dir dir;
  dir.write("ansamatweb.cfg", "ansamat_path=" + dir.path() + "\r\n");
  add_call(dir, "", {.number = "0001"});
  cgi_call run{.program = "amw_status",
               .query = "json&trashcan=yes",
               .environment = {{"ANSAMAT", dir.path()}},
               .working_directory = dir.path()};
  EXPECT_NE(run_cgi(run).output.find("{\"voice_calls\":0,"), std::string::npos);
  run.query = "json";
  EXPECT_NE(run_cgi(run).output.find("{\"voice_calls\":1,"), std::string::npos);
}

TEST_F(StatusTest, OnlyTheWholeQueryIsJson) {
  for (const std::string query : {"json=1", "jsonx", "JSON", "json&trashcan=no", "status&json"}) {
    cgi_result result = status(query);
    EXPECT_EQ(result.output.find("application/json"), std::string::npos) << query;
    EXPECT_EQ(result.exit_code, 0) << query;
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

// config_test.cpp: finding and reading ansamatweb.cfg, seen through real program runs.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

// A value its kind refuses is logged as written, like any other; a wrong notify_ line is
// amw_notify's to refuse, and the pages answer as before.
TEST(ConfigLoader, LogsEachLineByItsFirstTwentyCharacters) {
  temp_dir dir;
  dir.write("ansamatweb.cfg",
            crlf_lines({"first=line", "amw_log_path=" + dir.path(), "# a comment",
                        " ansamat_path=/x", "amw_password=secret-value", "session_timeout=600 ", "",
                        "ANSAMAT_PATH=unknown key", "limit_for_ipx", "notify_attach=gif",
                        "notify_mail_to=owner, -oQ/tmp/x", "amw_log_settings=n",
                        "trusted_proxy=proxy.example", "notify_command=%c"}) +
                "amw_user=owner\rtrashcan_path=\nhtml_body_line=<body class=\"amw\">");
  dir.write("amw_limited.cfg", "# nobody\r\n");
  temp_dir cwd;
  cgi_result result = run_cgi({.program = "amw_status",
                               .query = "none",
                               .environment = {{"ANSAMAT", dir.path()}},
                               .working_directory = cwd.path()});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output, "Content-Type: text/plain\r\n\r\n");
  // The first line comes before the log directory is named, and goes there all the same:
  // nothing lands in the current directory.
  EXPECT_FALSE(cwd.exists("ansamatweb.log"));
  EXPECT_EQ(
      logged_messages(dir.path() + "ansamatweb.log"),
      (std::vector<std::string>{
          "first=line", std::string("amw_log_path=" + dir.path()).substr(0, 20),
          "amw_password=", "session_timeout=600 ", "ANSAMAT_PATH=unknown", "limit_for_ipx",
          "notify_attach=gif", "notify_mail_to=owner", "amw_log_settings=n", "trusted_proxy=proxy.",
          "notify_command=%c", "amw_user=owner", "trashcan_path=", "html_body_line=<body"}));
}

// Both directories hold a config, but only the first holds a call. The count of 1 in the third
// case therefore shows that the program read the config in the second directory and followed its
// ansamat_path back to the data.
TEST(ConfigLoader, WhereTheFileIsFound) {
  temp_dir data;
  write_web_config(data);
  add_call(data, "", {.number = "0001"});
  temp_dir elsewhere;
  elsewhere.write("ansamatweb.cfg",
                  "amw_log_path=" + elsewhere.path() + "\r\nansamat_path=" + data.path() + "\r\n");
  struct {
    std::map<std::string, std::string> environment;
    std::string output;
  } cases[] = {
      {{{"ANSAMAT", data.path()}}, "Content-Type: text/plain\r\n\r\n1\r\n"},
      {{{"ansamat", data.path()}}, "Content-Type: text/plain\r\n\r\n1\r\n"},
      // Backslashes in the environment are read as slashes.
      {{{"ANSAMATWEBCFG",
         [&] {
           // The lambda runs while the table is being built and turns a copy of the path around,
           // so the directory object keeps its real path.
           std::string p = elsewhere.path();
           for (char& c : p)
             if (c == '/') c = '\\';
           return p;
         }()}},
       "Content-Type: text/plain\r\n\r\n1\r\n"},
      // A named directory without the file: no fallback to the other places.
      {{{"ANSAMATWEBCFG", data.path() + "trash/"}},
       html_page_header + "<!DOCTYPE html>\r\n<html lang=\"en\">\r\nansamatweb.cfg not found\r\n"},
  };
  for (const auto& c : cases) {
    cgi_result result =
        run_cgi({.program = "amw_status", .query = "status=1", .environment = c.environment});
    // Each case sets exactly one variable, so its value names the case that failed. A case with an
    // empty environment would make begin() invalid to read here.
    EXPECT_EQ(result.output, c.output) << c.environment.begin()->second;
  }
}

// Even the value "no" makes the program ask for amw_limited.cfg, and without it the answer is an
// error page instead of a count.
TEST(ConfigLoader, AddressRulesNeedTheirFile) {
  temp_dir dir;
  write_web_config(dir, "limit_for_ip=no\r\n");
  cgi_result result = run_cgi(
      {.program = "amw_status", .query = "status", .environment = {{"ANSAMAT", dir.path()}}});
  EXPECT_EQ(
      result.output,
      html_page_header + "<!DOCTYPE html>\r\n<html lang=\"en\">\r\namw_limited.cfg not found\r\n");
  // Once the file exists the same config loads. No call was ever added to this directory, so the
  // count is 0.
  dir.write("amw_limited.cfg", "192.168.1.20|*\r\n");
  result = run_cgi(
      {.program = "amw_status", .query = "status=1", .environment = {{"ANSAMAT", dir.path()}}});
  EXPECT_EQ(result.output, "Content-Type: text/plain\r\n\r\n0\r\n");
}

// The count of 1 needs three things at once: the second trashcan_path replaces the first, its
// backslashes become slashes, and the missing slash at its end is supplied before file names are
// joined to it.
TEST(ConfigLoader, BackslashDirectoriesAndLaterLinesWin) {
  temp_dir dir;
  std::string windows_style = dir.path();
  for (char& c : windows_style)
    if (c == '/') c = '\\';
  // The only call lies in the trashcan. If the program counted the data directory or kept
  // /nonexistent, the answer could not be 1.
  add_call(dir, "trash/", {.number = "0001"});
  dir.write("ansamatweb.cfg",
            crlf_lines({"amw_log_path=" + dir.path(), "trashcan_path=/nonexistent",
                        "trashcan_path=" + windows_style + "trash"}));
  cgi_result result = run_cgi({.program = "amw_status",
                               .query = "status=1&trashcan=yes",
                               .environment = {{"ANSAMAT", dir.path()}}});
  EXPECT_EQ(result.output, "Content-Type: text/plain\r\n\r\n1\r\n");
}

// An empty directory value is no directory at all, never the root: the move below would
// otherwise rename the call's files into "/".
TEST(ConfigLoader, EmptyDirectoryValuesCountAsAbsent) {
  temp_dir data;
  add_call(data, "", {.number = "0001"});
  // Each path is first set to a value and then to nothing, so the test fails if an empty value is
  // merely skipped. In that case the data directory would stay at "other/", where there is no
  // call.
  data.write("ansamatweb.cfg",
             crlf_lines({"amw_log_path=" + data.path(), "ansamat_path=" + data.path() + "other/",
                         "trashcan_path=" + data.path() + "trash/", "ansamat_path=",
                         "trashcan_path=", "amw_log_path=", "free_access_for_ip=192.168.1.20"}));
  temp_dir cwd;
  cgi_result result = run_cgi({.program = "ansamatweb",
                               .query = "move_call=0001",
                               .environment = {{"ANSAMAT", data.path()}},
                               .working_directory = cwd.path()});
  EXPECT_EQ(result.exit_code, 0);
  // The data directory is ANSAMAT's again and the trashcan is off: the call stays and is
  // listed with its delete question; the log directory is the data directory after loading.
  EXPECT_TRUE(data.exists("CALL0001.IDX"));
  EXPECT_NE(result.output.find("askdelete=0001"), std::string::npos);
  // With no trashcan the list must not offer a move link for the call.
  EXPECT_EQ(result.output.find("move_call=0001"), std::string::npos);
  // A size of 1 means the move request is logged and the next message, if there is one, is the
  // list display. An error or a second action in between would raise the count.
  EXPECT_EQ(action_messages(data.path() + "ansamatweb.log",
                            "Move call (IDX,WAV,ALW,MP3) to trashcan: 0001.")
                .size(),
            1u);
}

// Without a usable data directory every program answers with one line that names the
// directory and the setting that named it, escaped, and touches no file.
TEST(ConfigLoader, WithoutADataDirectoryEveryProgramAnswersAndTouchesNothing) {
  temp_dir config;
  config.write("a-file", "");
  const std::string settings_file = config.path() + "ansamatweb.cfg";
  struct {
    const char* what;
    std::string data_line;  // the ansamat_path= line of the configuration
    std::map<std::string, std::string> environment;
    std::string answer;
  } cases[] = {
      {"none named",
       "ansamat_path=",
       {{"ANSAMATWEBCFG", config.path()}},
       "No data directory: set ansamat_path= in " + settings_file + " or the ANSAMAT variable"},
      {"the configuration's is missing",
       "ansamat_path=" + config.path() + "no<such>&dir",
       {{"ANSAMATWEBCFG", config.path()}},
       "No data directory " + config.path() + "no&lt;such&gt;&amp;dir/ (ansamat_path= in " +
           settings_file + "): No such file or directory"},
      {"the configuration's is a file",
       "ansamat_path=" + config.path() + "a-file",
       {{"ANSAMATWEBCFG", config.path()}},
       "No data directory " + config.path() + "a-file/ (ansamat_path= in " + settings_file +
           "): Not a directory"},
      // The variable is where the configuration is looked for, too: the directory is the fault,
      // not the file; a line break in its value does not break the line.
      {"the variable's is missing",
       "ansamat_path=",
       {{"ANSAMAT", config.path() + "gone\nthere"}},
       "No data directory " + config.path() +
           "gone?there/ (the ANSAMAT variable): No such file or directory"},
  };
  for (const auto& c : cases) {
    config.write("ansamatweb.cfg",
                 crlf_lines({"amw_log_path=" + config.path(), c.data_line,
                             "trashcan_path=", "free_access_for_ip=192.168.1.20"}));
    for (const char* program :
         {"ansamatweb", "amw_caller", "amw_ports", "amw_remote", "amw_config", "amw_status"}) {
      temp_dir cwd;
      cgi_result result = run_cgi({.program = program,
                                   .query = "status",
                                   .environment = c.environment,
                                   .working_directory = cwd.path()});
      EXPECT_EQ(result.exit_code, 0) << c.what << ", " << program;
      EXPECT_EQ(result.output,
                html_page_header + "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n" + c.answer + "\r\n")
          << c.what << ", " << program;
      EXPECT_FALSE(cwd.exists("ansamatweb.log")) << program;
      EXPECT_FALSE(cwd.exists("192_168_1_20.sem")) << program;
    }
    EXPECT_FALSE(config.exists("192_168_1_20.sem")) << c.what;
  }
}

}  // namespace
}  // namespace amw::test

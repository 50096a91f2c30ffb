// page_frame_test.cpp: every HTML page of every program in standards mode, with its landmarks.
#include <gtest/gtest.h>

#include <string>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The doctype comes first (after the response header), then the html line; a page the owner
// uses has one main landmark, closed, and one level-one heading; the one-line pages told
// before the configuration is known have neither.
TEST(PageFrame, EveryPageIsInStandardsModeWithOneMainAndOneHeading) {
  temp_dir dir;
  write_web_config(dir,
                   "free_access_for_ip=192.168.1.20\r\ncgi_exe_name_amweb=/cgi-bin/ansamatweb\r\n"
                   "amw_calls_log=" +
                       dir.path() + "calls.log\r\n");
  dir.write("calls.log", "01.02.2003 10:00:01 Busy\r\n");
  dir.write("ansamat.cfg", "greeting_text=Hallo\r\n");
  dir.write("ansamat.nam", "0301234|Tom|*|0|*|*|1|*|*\r\n");
  dir.write("ansamat.prt", "1234|Office|*|0|*|*|1|*|*\r\n");
  dir.write("ansamat.act", "#21|1|0\r\n");
  add_call(dir, "", {.rec_time = "5", .number = "0001"});
  add_call(dir, "trash/", {.number = "0002"});
  struct {
    const char* what;
    std::string program, query;
  } cases[] = {
      {"calls list", "ansamatweb", ""},
      {"calls log", "ansamatweb", "callslog"},
      {"delete question", "ansamatweb", "askdelete=0001"},
      {"no call to delete", "ansamatweb", "askdelete=0009"},
      {"emptying question", "ansamatweb", "ask_del_trash"},
      {"refused form value", "ansamatweb", "callslog=&listonly=%E2%82%AC"},
      {"logout", "ansamatweb", "logout"},
      {"caller rules", "amw_caller", ""},
      {"caller form", "amw_caller", "editcaller=0"},
      {"caller question", "amw_caller", "deletecaller=0301234"},
      {"ports", "amw_ports", ""},
      {"remote control", "amw_remote", ""},
      {"options", "amw_config", ""},
  };
  for (const auto& c : cases) {
    cgi_result result =
        run_cgi({.program = c.program, .query = c.query, .environment = {{"ANSAMAT", dir.path()}}});
    std::string page = without_cookie_lines(result.output);
    ASSERT_TRUE(page.starts_with(html_page_header + "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n"))
        << c.what;
    EXPECT_EQ(count_of(page, "<main>"), 1u) << c.what;
    EXPECT_EQ(count_of(page, "</main>"), 1u) << c.what;
    EXPECT_EQ(count_of(page, "<h1"), 1u) << c.what;
    EXPECT_EQ(count_of(page, "<nav"), 1u) << c.what;  // the menu bar, or the way back
  }
  // The trashcan view: its heading and the way back instead of the menu bar.
  dir.write("trashcan.sem", "");
  std::string trashcan =
      run_cgi({.program = "ansamatweb", .environment = {{"ANSAMAT", dir.path()}}}).output;
  EXPECT_NE(trashcan.find("<nav class=\"back\"><center><a href=\"/cgi-bin/ansamatweb?trashcan\">"),
            std::string::npos);
  EXPECT_EQ(count_of(trashcan, "<main>"), 1u);
  // Told before any configuration is found: the one line after the doctype and html lines.
  temp_dir empty;
  cgi_result unconfigured =
      run_cgi({.program = "amw_ports", .environment = {{"ANSAMAT", empty.path()}}});
  EXPECT_EQ(unconfigured.output, html_page_header +
                                     "<!DOCTYPE html>\r\n<html lang=\"en\">\r\nansamatweb.cfg not "
                                     "found\r\n");
}

}  // namespace
}  // namespace amw::test

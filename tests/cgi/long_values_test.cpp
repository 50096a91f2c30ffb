// long_values_test.cpp: values that escaping makes longer than a line, written whole.
#include <gtest/gtest.h>

#include <string>

#include "cgi/ruletables_fixture.h"

namespace amw::test {
namespace {

std::string repeated(std::string_view text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// True when the page holds the line, CR LF on both sides.
bool has_line(const std::string& page, const std::string& line) {
  return page.find("\r\n" + line + "\r\n") != std::string::npos;
}

TEST(LongValues, ACallersCellKeepsItsEntitiesAndClosingTag) {
  temp_dir data;
  write_web_config(data, "free_access_for_ip=192.168.1.20\r\n");
  add_call(data, "", {.caller = std::string(200, '&') + "\x84", .number = "0001"});
  cgi_result result = run_cgi({.program = "ansamatweb", .environment = {{"ANSAMAT", data.path()}}});
  EXPECT_TRUE(has_line(result.output, "<td>" + repeated("&amp;", 200) + "&auml;</td>"))
      << result.output;
}

// A key that percent-encoding makes longer than a line keeps its link whole.
TEST(LongValues, ALongKeyKeepsItsWholeSwitchLink) {
  const std::string key(90, '*');
  editor_data data({{"ansamat.act", key + "|Ansage|1| | |1\r\n"}});
  cgi_result listed = data.run("amw_remote", "");
  const std::string link = "/cgi-bin/amw_remote?skipstatus=" + repeated("%2A", 90);
  EXPECT_TRUE(has_line(listed.output, "<td><a href=\"" + link +
                                          "\"><img src=\"/pic/amw_remote1.gif\" border=0 "
                                          "alt=\"Switch off\" title=\"Switch off\"></a></td>"))
      << listed.output;
}

}  // namespace
}  // namespace amw::test

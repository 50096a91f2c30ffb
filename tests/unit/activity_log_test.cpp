// activity_log_test.cpp: a request's lines gathered into one write.
#include "store/activity_log.h"

#include <gtest/gtest.h>

#include <string>

#include "cgi/cgi_run.h"

namespace amw {
namespace {

size_t line_count(const std::string& text) {
  size_t count = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++count;
  return count;
}

// A request that logs more than its first array holds still writes nothing until 64 KiB are
// gathered (its lines stay one write), and every line arrives once and in order.
TEST(ActivityLog, LinesAreHeldBackUntil64KiBAndArriveInOrder) {
  test::temp_dir dir;
  const std::string filler(180, 'x');
  {
    activity_log log("10.0.0.1");
    log.set_directory(dir.path());
    for (int i = 0; i < 100; ++i) log.write("line " + std::to_string(i) + " " + filler);
    EXPECT_FALSE(dir.exists("ansamatweb.log"));  // some 22 KB: all still gathered
    for (int i = 100; i < 500; ++i) log.write("line " + std::to_string(i) + " " + filler);
    EXPECT_TRUE(dir.exists("ansamatweb.log"));  // past 64 KiB: the first part is out
  }
  const std::string written = dir.read("ansamatweb.log");
  EXPECT_EQ(line_count(written), 500u);
  size_t at = 0;
  for (int i = 0; i < 500; ++i) {
    at = written.find(" - 10.0.0.1 - line " + std::to_string(i) + " ", at);
    ASSERT_NE(at, std::string::npos) << "line " << i;
  }
}

}  // namespace
}  // namespace amw

// session_rules_test.cpp: the age of a session token.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>

#include "auth/session_token.h"
#include "cgi/cgi_run.h"

namespace amw {
namespace {

TEST(FileOlderThan, CountsTheFullLastWriteTimeDatesIncluded) {
  test::temp_dir dir;
  const std::string token = dir.path() + "10_0_0_1.sem";
  dir.write("10_0_0_1.sem", "");
  const std::time_t written = 1'000'000'000;
  timespec times[2] = {{written, 0}, {written, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, token.c_str(), times, 0), 0);
  struct {
    long age;  // now minus the last-write time
    bool older;
  } cases[] = {
      {0, false},  {599, false},       {600, false},  // exactly the timeout: still valid
      {601, true}, {86400 - 10, true},  // an earlier day, ten seconds before the same time of day
      {-2, false},                      // a clock a little ahead of the file system's
      {-3, true},                       // written in the future: not our token
  };
  for (const auto& c : cases)
    EXPECT_EQ(file_older_than(token, 600, written + c.age), c.older) << c.age;
  EXPECT_TRUE(file_older_than(dir.path() + "missing.sem", 600, written));
}

}  // namespace
}  // namespace amw

// temporary_file_test.cpp: a file held by its name goes unless it was renamed.
#include "store/temporary_file.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "cgi/cgi_run.h"

namespace amw {
namespace {

TEST(TemporaryFile, AdoptedFileGoesUnlessRenamed) {
  test::temp_dir dir;
  dir.write(".made", "by another hand");
  {
    temporary_file left(dir.path() + ".made");
    left.adopt();
  }
  EXPECT_FALSE(dir.exists(".made"));

  // Removing a file that is gone already keeps errno the failure that made the writer give up.
  {
    temporary_file gone(dir.path() + ".gone");
    gone.adopt();
    errno = ENOSPC;
  }
  EXPECT_EQ(errno, ENOSPC);

  dir.write(".made", "whole");
  {
    temporary_file kept(dir.path() + ".made");
    kept.adopt();
    ASSERT_TRUE(kept.rename_to(dir.path() + "target"));
  }
  EXPECT_EQ(dir.read("target"), "whole");

  // A file only named, not made or adopted, is never removed.
  dir.write(".other", "someone else's");
  { temporary_file named(dir.path() + ".other"); }
  EXPECT_TRUE(dir.exists(".other"));
}

TEST(TemporaryFile, FailedRenameLeavesTheFileToItsOwner) {
  test::temp_dir dir;
  dir.write(".made", "whole");
  {
    temporary_file made(dir.path() + ".made");
    made.adopt();
    EXPECT_FALSE(made.rename_to(dir.path() + "no such directory/target"));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(dir.exists(".made"));
  }
  EXPECT_FALSE(dir.exists(".made"));
}

}  // namespace
}  // namespace amw

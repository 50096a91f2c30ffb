// safe_open_test.cpp: what a planted link, directory or FIFO does to the front end's opens.
#include "platform/safe_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cgi/cgi_run.h"

namespace amw {
namespace {

// A directory with a file outside it that a planted link names, a directory and a FIFO.
struct planted {
  test::temp_dir dir;
  // A temporary directory of its own, so the link's target is not among the planted entries.
  test::temp_dir outside;
  planted() {
    outside.write("target", "precious");
    // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(::symlink((outside.path() + "target").c_str(), (dir.path() + "link").c_str()), 0);
    EXPECT_EQ(::mkdir((dir.path() + "directory").c_str(), 0755), 0);
    EXPECT_EQ(::mkfifo((dir.path() + "fifo").c_str(), 0600), 0);
  }
  std::string at(const char* name) const { return dir.path() + name; }
};

TEST(SafeOpen, WritesNeverFollowALinkNorOpenAnythingButAFile) {
  planted files;
  struct {
    const char* name;
    // ENXIO is what a non-blocking open for writing gives on a FIFO without a reader; a blocking
    // one would hang the test here.
    int error;
  } cases[] = {{"link", ELOOP}, {"directory", EISDIR}, {"fifo", ENXIO}};  // a FIFO nobody reads
  for (const auto& c : cases) {
    unique_fd opened = open_own_file(files.at(c.name), O_WRONLY | O_APPEND | O_CREAT);
    EXPECT_FALSE(opened) << c.name;
    EXPECT_EQ(errno, c.error) << c.name;
  }
  EXPECT_EQ(files.outside.read("target"), "precious");
}

TEST(SafeOpen, ReadsTakeRegularFilesOnlyAndFollowTheOwnersLinks) {
  planted files;
  EXPECT_TRUE(open_regular_file(files.at("link"), O_RDONLY));
  EXPECT_FALSE(open_regular_file(files.at("link"), O_RDONLY | O_NOFOLLOW));
  EXPECT_FALSE(open_regular_file(files.at("directory"), O_RDONLY));
  // The system lets a directory be opened read-only, so this error is the function's own refusal.
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(open_regular_file(files.at("fifo"), O_RDONLY));  // and does not wait for a writer
  EXPECT_EQ(errno, EINVAL);
}

TEST(SafeOpen, ANewFileReplacesALinkWithoutTouchingItsTarget) {
  planted files;
  unique_fd made = create_new_file(files.at("link"));
  ASSERT_TRUE(made);
  ASSERT_EQ(::write(made.get(), "new", 3), 3);
  struct stat info;
  // lstat looks at the entry itself; stat would follow a link left in place and report its regular
  // target.
  ASSERT_EQ(::lstat(files.at("link").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(files.outside.read("target"), "precious");
  EXPECT_FALSE(create_new_file(files.at("directory")));
}

TEST(SafeOpen, MadeFilesAreForOwnerAndGroupOnly) {
  test::temp_dir dir;
  // With no umask the modes seen below are the ones asked for; a umask of 022 would turn 0660 into
  // 0640. It is restored before the first ASSERT, which could leave the test early.
  mode_t previous = ::umask(0);
  unique_fd own = open_own_file(dir.path() + "log", O_WRONLY | O_CREAT);
  unique_fd made = create_new_file(dir.path() + "new");
  ::umask(previous);
  for (const char* name : {"log", "new"}) {
    struct stat info;
    ASSERT_EQ(::stat((dir.path() + name).c_str(), &info), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so these must be
    // clear too.
    EXPECT_EQ(info.st_mode & 07777, 0660u) << name;
  }
}

}  // namespace
}  // namespace amw

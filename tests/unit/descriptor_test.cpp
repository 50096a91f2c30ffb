// descriptor_test.cpp: descriptors with one owner, and the lock files of the writers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <variant>

#include "cgi/cgi_run.h"
#include "platform/file_lock.h"
#include "platform/unique_fd.h"
#include "text/text.h"

namespace amw {
namespace {

// Checks ownership by keeping the bare descriptor number and asking the kernel about it after its
// owner has moved, closed or gone out of scope. The answer holds only while nothing else opens a
// file in between, because the kernel hands a closed number out again. The lock tests probe
// through a second open of the lock file instead.
bool is_open_descriptor(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

TEST(UniqueFd, OpensCloseOnExecAndClosesWhenItsOwnerGoes) {
  test::temp_dir dir;
  dir.write("file", "content");
  // Declared outside the block so that the number outlives both owners.
  int descriptor;
  {
    unique_fd file = open_file(dir.path() + "file", O_RDONLY);
    ASSERT_TRUE(file);
    descriptor = file.get();
    EXPECT_TRUE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC);  // no command started inherits it
    unique_fd moved = std::move(file);
    EXPECT_FALSE(file);
    EXPECT_EQ(moved.get(), descriptor);
    EXPECT_TRUE(is_open_descriptor(descriptor));
  }
  EXPECT_FALSE(is_open_descriptor(descriptor));
  EXPECT_FALSE(open_file(dir.path() + "missing", O_RDONLY));
}

TEST(UniqueFd, CloseReportsOnceAndLeavesNothingOpen) {
  test::temp_dir dir;
  unique_fd file = open_file(dir.path() + "new", O_WRONLY | O_CREAT, 0644);
  int descriptor = file.get();
  EXPECT_TRUE(file.close());
  EXPECT_FALSE(file);
  EXPECT_FALSE(is_open_descriptor(descriptor));
  EXPECT_TRUE(file.close());  // nothing left to close
}

TEST(LineReader, ClosesTheFileItWasGiven) {
  test::temp_dir dir;
  dir.write("log", "one\r\ntwo\r\n");
  unique_fd file = open_file(dir.path() + "log", O_RDONLY);
  int descriptor = file.get();
  {
    line_reader reader(std::move(file), "log");
    std::string line;
    ASSERT_TRUE(reader.next_line(line));
    EXPECT_EQ(line, "one");
  }
  // Closed with "two" still unread: closing does not depend on reaching the end of the file.
  EXPECT_FALSE(is_open_descriptor(descriptor));
  line_reader nothing(unique_fd(), "missing");
  EXPECT_FALSE(nothing.is_open());
}

// flock locks belong to an open file: a second open of the lock file, even in this process,
// is another writer.
bool other_writer_gets_lock(const std::string& lock_file) {
  // The probe leaves no lock behind, since other closes on return. LOCK_NB makes a held lock fail
  // at once; a blocking call would wait forever for the lock this same process holds.
  unique_fd other = open_file(lock_file, O_RDWR);
  return other && ::flock(other.get(), LOCK_EX | LOCK_NB) == 0;
}

TEST(FileLock, HeldUntilItGoesAndMovesWithItsOwner) {
  test::temp_dir dir;
  const std::string lock_file = dir.path() + ".table.lock";
  {
    auto taken = file_lock::take(lock_file);
    ASSERT_TRUE(std::holds_alternative<file_lock>(taken));
    // taken lives on beside moved until the block ends, so the move must leave the lock held by
    // moved alone.
    file_lock moved = std::move(std::get<file_lock>(taken));
    EXPECT_FALSE(other_writer_gets_lock(lock_file));
  }
  EXPECT_TRUE(other_writer_gets_lock(lock_file));
  EXPECT_TRUE(dir.exists(".table.lock"));  // never removed or renamed: every writer locks it
}

TEST(FileLock, LockFileThatCannotBeOpenedIsReported) {
  test::temp_dir dir;
  // The directory is absent, so even an open that creates the file gives ENOENT.
  auto taken = file_lock::take(dir.path() + "missing/.lock");
  ASSERT_TRUE(std::holds_alternative<file_lock::failure>(taken));
  const auto& failure = std::get<file_lock::failure>(taken);
  EXPECT_EQ(failure.failed, file_lock::failure::step::open);
  EXPECT_EQ(failure.error_number, ENOENT);
}

}  // namespace
}  // namespace amw

// call_files_test.cpp: moving a call file, within a file system and across two.
#include "machine/call_files.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>

#include "cgi/cgi_run.h"

namespace amw {
namespace {

TEST(MoveFile, KeepingAnExistingDestinationLeavesBothFiles) {
  test::temp_dir dir;
  std::filesystem::create_directory(dir.path() + "other");
  // The second destination is on a file system of its own when this runs as root, so the move
  // copies there.
  bool mounted = ::mount("tmpfs", (dir.path() + "other").c_str(), "tmpfs", 0, "size=64k") == 0;
  for (std::string destination : {"here", "other/there"}) {
    dir.write("source", "restored call");
    dir.write(destination, "newer call");
    EXPECT_FALSE(move_file(dir.path() + "source", dir.path() + destination, existing_file::keep))
        << destination;
    EXPECT_EQ(dir.read("source"), "restored call") << destination;
    EXPECT_EQ(dir.read(destination), "newer call") << destination;
    std::filesystem::remove(dir.path() + destination);
    EXPECT_TRUE(move_file(dir.path() + "source", dir.path() + destination, existing_file::keep))
        << destination;
    EXPECT_EQ(dir.read(destination), "restored call") << destination;
    EXPECT_FALSE(dir.exists("source")) << destination;
  }
  if (mounted) ::umount2((dir.path() + "other").c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace amw

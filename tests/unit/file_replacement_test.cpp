// file_replacement_test.cpp: the safe replacement of the answering machine's files.
#include "store/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

#include "cgi/cgi_run.h"
#include "platform/io_error.h"

namespace amw {
namespace {

TEST(FileReplacement, CommitKeepsThePreviousFileAsOld) {
  test::temp_dir dir;
  dir.write("ANSAMAT.PRT", "old\nlines\r");
  dir.write("am-prt.old", "older");
  {
    file_replacement table(dir.path() + "ansamat.prt", dir.path() + "am-prt.new",
                           dir.path() + "am-prt.old");
    EXPECT_EQ(table.target(), dir.path() + "ANSAMAT.PRT");  // the name it has on disk
    table.writer().line("new");
    EXPECT_TRUE(table.commit());
  }
  EXPECT_EQ(dir.read("ANSAMAT.PRT"), "new\r\n");
  EXPECT_EQ(dir.read("am-prt.old"), "old\nlines\r");
  EXPECT_FALSE(dir.exists("am-prt.new"));
  EXPECT_FALSE(dir.exists("ansamat.prt"));
}

TEST(FileReplacement, LinkLeftByAWriterThatDiedDoesNotStopTheNextOne) {
  // A writer killed between making the old file's link and renaming it over the old file
  // leaves that link behind; the next writer must neither fail on it nor keep it as data.
  test::temp_dir dir;
  dir.write("ansamat.cfg", "current");
  dir.write("am-cfg.old", "earlier");
  dir.write(".am-cfg.old.new", "stale");
  {
    file_replacement cfg(dir.path() + "ansamat.cfg", dir.path() + "amcfg.new",
                         dir.path() + "am-cfg.old");
    cfg.writer().line("next");
    EXPECT_TRUE(cfg.commit());
  }
  EXPECT_EQ(dir.read("ansamat.cfg"), "next\r\n");
  EXPECT_EQ(dir.read("am-cfg.old"), "current");
  EXPECT_FALSE(dir.exists(".am-cfg.old.new"));
}

TEST(FileReplacement, WithoutCommitNothingChanges) {
  test::temp_dir dir;
  dir.write("table", "before");
  {
    file_replacement table(dir.path() + "table", dir.path() + "table.new",
                           dir.path() + "table.old");
    table.writer().line("half written");
  }
  EXPECT_EQ(dir.read("table"), "before");
  EXPECT_FALSE(dir.exists("table.new"));
  EXPECT_FALSE(dir.exists("table.old"));
}

TEST(FileReplacement, OldFileThatCannotBeKeptLeavesTheTable) {
  test::temp_dir dir;
  dir.write("table", "before");
  dir.write("table.old/blocker", "x");  // a directory in the way of the hard link
  {
    file_replacement table(dir.path() + "table", dir.path() + "table.new",
                           dir.path() + "table.old");
    table.writer().line("after");
    EXPECT_FALSE(table.commit());
  }
  EXPECT_EQ(dir.read("table"), "before");
  EXPECT_FALSE(dir.exists("table.new"));
}

TEST(FileReplacement, NewTargetWithoutOldFile) {
  test::temp_dir dir;
  {
    file_replacement rules(dir.path() + "sortrule.sem.10.0.0.1", dir.path() + ".sortrule.new");
    rules.writer().line("list_target=All");
    EXPECT_TRUE(rules.commit());
  }
  EXPECT_EQ(dir.read("sortrule.sem.10.0.0.1"), "list_target=All\r\n");
}

TEST(FileReplacement, KeepsTheFileMode) {
  test::temp_dir dir;
  dir.write("table", "before");
  chmod((dir.path() + "table").c_str(), 0640);
  {
    file_replacement table(dir.path() + "table", dir.path() + "table.new");
    table.writer().line("after");
    ASSERT_TRUE(table.commit());
  }
  struct stat info;
  ASSERT_EQ(stat((dir.path() + "table").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(FileReplacement, FailedNewFileIsARunTimeError) {
  test::temp_dir dir;
  dir.write("table", "before");
  file_replacement table(dir.path() + "table", dir.path() + "missing/dir/table.new");
  EXPECT_THROW(table.writer(), io_error);
  EXPECT_EQ(dir.read("table"), "before");
}

TEST(FileReplacement, LockThatCannotBeTakenIsARunTimeError) {
  test::temp_dir dir;
  try {
    file_replacement table(dir.path() + "missing/table", dir.path() + "missing/table.new");
    ADD_FAILURE() << "a replacement without its lock";
  } catch (const io_error& failure) {
    // The run-time error line names the lock file that could not be opened.
    EXPECT_EQ(failure.operation(), "open");
    EXPECT_EQ(failure.file(), dir.path() + "missing/.table.lock");
    EXPECT_EQ(failure.error_number(), ENOENT);
  }
}

// However a replacement ended, it is over: writing or committing again is refused and
// changes nothing, and a rollback, once or twice, leaves what the end left.
TEST(FileReplacement, EndedReplacementRefusesWriterAndCommit) {
  struct {
    const char* ending;
    bool old_file_blocked;
    std::function<void(file_replacement&)> end;
    std::string table_after;
  } cases[] = {
      {"committed", false,
       [](file_replacement& r) {
         r.writer().line("after");
         EXPECT_TRUE(r.commit());
       },
       "after\r\n"},
      {"rolled back after writing", false,
       [](file_replacement& r) {
         r.writer().line("after");
         r.rollback();
       },
       "before"},
      {"rolled back before writing", false, [](file_replacement& r) { r.rollback(); }, "before"},
      {"commit that could not keep the old file", true,
       [](file_replacement& r) {
         r.writer().line("after");
         EXPECT_FALSE(r.commit());
       },
       "before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ending);
    test::temp_dir dir;
    dir.write("table", "before");
    if (c.old_file_blocked) dir.write("table.old/blocker", "x");
    file_replacement table(dir.path() + "table", dir.path() + "table.new",
                           dir.path() + "table.old");
    c.end(table);
    EXPECT_THROW(static_cast<void>(table.commit()), std::logic_error);
    EXPECT_THROW(table.writer(), std::logic_error);
    table.rollback();
    table.rollback();
    EXPECT_EQ(dir.read("table"), c.table_after);
    EXPECT_FALSE(dir.exists("table.new"));
  }
}

TEST(FileReplacement, CommitThatFailsBeforeTheRenameIsRolledBack) {
  test::temp_dir dir;
  dir.write("table/entry", "x");  // a directory in place of the table: the rename fails
  file_replacement table(dir.path() + "table", dir.path() + "table.new");
  table.writer().line("after");
  EXPECT_THROW(static_cast<void>(table.commit()), io_error);
  EXPECT_FALSE(dir.exists("table.new"));  // gone at once, not only when the replacement goes
  EXPECT_THROW(static_cast<void>(table.commit()), std::logic_error);
  EXPECT_EQ(dir.read("table/entry"), "x");
}

TEST(FileReplacement, WritersOfOneFileTakeTurns) {
  // Each child appends its mark to what it read under the lock; with the lock held from the
  // read to the rename no child's mark can be lost.
  test::temp_dir dir;
  dir.write("counter", "");
  constexpr int children = 8, rounds = 25;
  for (int child = 0; child < children; ++child) {
    if (fork() == 0) {
      for (int round = 0; round < rounds; ++round) {
        file_replacement file(dir.path() + "counter", dir.path() + "counter.new");
        std::string content = test::read_file(file.target());
        file.writer().raw(content + "x");
        if (!file.commit()) _exit(1);
      }
      _exit(0);
    }
  }
  for (int child = 0; child < children; ++child) {
    int status;
    wait(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(dir.read("counter"), std::string(children * rounds, 'x'));
}

}  // namespace
}  // namespace amw

// platform_test.cpp: paths, directory search, environment and the helpers built on them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>

#include "auth/digest.h"
#include "auth/session_token.h"
#include "cgi/cgi_run.h"
#include "platform/directory.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "store/file_helpers.h"

namespace amw {
namespace {

// Pins down how the platform helpers treat names: disk and environment lookups ignore letter case,
// and a miss gives an empty result, false or the text as asked. The tests don't depend on one
// another. Those that write files fill a temp_dir of their own, and those that need variables set
// them in the process and unset them again, so later tests don't see them. Expected results are
// mostly literal; the sort is compared with std::sort over the same names.
TEST(Paths, BackslashesReadAsSlashes) {
  EXPECT_EQ(native_path("c:\\am\\data\\"), "c:/am/data/");
  EXPECT_EQ(native_path("/var/am"), "/var/am");
  EXPECT_EQ(native_path(""), "");
}

TEST(Paths, DirectoryAndNameParts) {
  EXPECT_EQ(directory_part("/a/b/c.cfg"), "/a/b/");
  // Without a slash the directory part is empty, not "./", so joining both parts gives the path
  // back.
  EXPECT_EQ(directory_part("c.cfg"), "");
  EXPECT_EQ(name_part("/a/b/c.cfg"), "c.cfg");
  EXPECT_EQ(name_part("/a/b/"), "");
}

TEST(Paths, ProgramDirectoryEndsWithSlash) {
  std::string dir = program_directory();
  // Stops the test here on an empty result, since back() on an empty string is undefined.
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
}

TEST(Paths, NameOnDiskIgnoresCase) {
  test::temp_dir dir;
  dir.write("call0007.idx", "x");
  EXPECT_EQ(name_on_disk(dir.path() + "CALL0007.IDX"), dir.path() + "call0007.idx");
  EXPECT_EQ(name_on_disk(dir.path() + "call0007.idx"), dir.path() + "call0007.idx");
  // With no entry of that name the path comes back as it was asked for, not empty.
  EXPECT_EQ(name_on_disk(dir.path() + "CALL0008.IDX"), dir.path() + "CALL0008.IDX");
}

TEST(Directory, WildcardsWithoutRegardToCase) {
  // "*.*" also takes a name without a dot, while each '?' needs a character: "CALL042.IDX" has
  // three digits for four of them.
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.idx", "CALL0001.IDX", true},
      {"*.idx", "call0001.idx", true},
      {"*.idx", "CALL0001.WAV", false},
      {"*.*", "noext", true},
      {"*.*", ".hidden", true},
      {"CALL????.IDX", "call0042.idx", true},
      {"CALL????.IDX", "CALL042.IDX", false},
      {"trashcan.sem", "TRASHCAN.SEM", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Directory, TwoKindsOfEntryInNameOrder) {
  test::temp_dir dir;
  dir.write("CALL0002.IDX", "");
  dir.write("call0001.idx", "");
  dir.write(".hidden.idx", "");
  // A directory whose name fits the pattern, so that only the entry kind can keep it out.
  mkdir((dir.path() + "dir.idx").c_str(), 0755);
  name_list files = search_directory(dir.path() + "*.idx", entry_kind::ordinary_files);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0], "call0001.idx");  // name order, without regard to case
  EXPECT_EQ(files[1], "CALL0002.IDX");
  // The two ordinary files plus the hidden file and the directory.
  EXPECT_EQ(search_directory(dir.path() + "*.idx", entry_kind::any_entry).size(), 4u);
  EXPECT_TRUE(search_directory("/nonexistent/dir/*.*", entry_kind::any_entry).empty());
}

// A listing that outgrows the first small read goes on in a larger one: names of every length
// up to the longest a file system allows, each found once, whatever read it came in.
TEST(Directory, AListingLargerThanItsFirstReadIsWhole) {
  test::temp_dir dir;
  const size_t count = 300;
  for (size_t i = 0; i < count; ++i) {
    // Four digits, 0 to 239 letters and ".idx" make names of 8 to 247 bytes. The numbers 1000 to
    // 1299 are equally wide, so name order is number order.
    std::string name = std::to_string(1000 + i) + std::string(i % 240, 'n') + ".idx";
    dir.write(name, "");
  }
  name_list files = search_directory(dir.path() + "*.idx", entry_kind::ordinary_files);
  ASSERT_EQ(files.size(), count);
  for (size_t i = 0; i < count; ++i)
    EXPECT_EQ(files[i].substr(0, 4), std::to_string(1000 + i)) << "entry " << i;
}

// The sort decides most comparisons by the names' first eight characters; the order must be
// the one of comparing whole names (without regard to case, then byte order), also for names
// that share those eight, differ in case only, or are shorter.
TEST(Directory, SortedAsWholeNamesCompare) {
  // '_' sorts between the upper-case and the lower-case letters, so the direction of case folding
  // matters; the last two bytes are above 127, where signed and unsigned comparison differ.
  const std::string characters = "aAbBzZ09._~\x84\xe1";
  // The fixed seed makes the same names on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    name_list names;
    std::vector<std::string> expected;
    for (int n = 0; n < 50; ++n) {
      // Odd rounds give names of 4 to 15 characters that share "CALL", even rounds 1 to 12, so
      // both sides of the eight-character limit occur.
      std::string name(round % 2 ? "CALL" : "x");
      for (size_t length = random() % 12; length > 0; --length)
        name.push_back(characters[random() % characters.size()]);
      names.add(name);
      expected.push_back(name);
    }
    // The reference order: names equal but for case fall back to byte order, so "xA" comes before
    // "xa".
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
      int order = strcasecmp(a.c_str(), b.c_str());
      return order != 0 ? order < 0 : a < b;
    });
    names.sort();
    // Short random names can repeat, and the list must keep the duplicates.
    ASSERT_EQ(names.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(names[i], expected[i]) << i;
  }
}

TEST(Environment, LookupWithoutRegardToCase) {
  setenv("amw_test_Variable", "value", 1);
  // "-" stands for a variable not found, so a miss shows up as a failed comparison.
  EXPECT_EQ(environment_value("AMW_TEST_VARIABLE").value_or("-"), "value");
  EXPECT_EQ(environment_value("amw_test_variable").value_or("-"), "value");
  EXPECT_FALSE(environment_value("AMW_TEST_MISSING").has_value());
  unsetenv("amw_test_Variable");
}

// One pass finds many names, each by the single lookup's rule: an exact match wins wherever
// it stands, otherwise the first without regard to case; a longer or shorter name is another.
TEST(Environment, ManyNamesInOnePass) {
  setenv("amw_test_mixed", "first", 1);
  setenv("AMW_TEST_Mixed", "second", 1);
  setenv("AMW_TEST_EXACT", "exact", 1);
  setenv("amw_test_exact", "other case", 1);
  setenv("AMW_TEST_EMPTY", "", 1);
  setenv("AMW_TEST_EXACTLY", "longer", 1);
  const std::string_view names[] = {"AMW_TEST_EXACT", "AMW_TEST_MIXED", "AMW_TEST_EMPTY",
                                    "AMW_TEST_EXAC", "AMW_TEST_NONE"};
  environment_match matches[std::size(names)];
  environment_values(names, matches);
  EXPECT_EQ(matches[0].value.value_or("-"), "exact");
  // Neither spelling set above is exact, and which one comes first depends on the environment's
  // own order. So the result is compared with the single lookup, and either value is accepted.
  EXPECT_EQ(matches[1].value, environment_value("AMW_TEST_MIXED"));
  EXPECT_TRUE(matches[1].value == "first" || matches[1].value == "second");
  // A variable set to nothing is found with an empty value; a missing one would give "-".
  EXPECT_EQ(matches[2].value.value_or("-"), "");
  EXPECT_FALSE(matches[3].value.has_value());
  EXPECT_FALSE(matches[4].value.has_value());
  // unsetenv regards case, so each spelling set above is listed.
  for (const char* name : {"amw_test_mixed", "AMW_TEST_Mixed", "AMW_TEST_EXACT", "amw_test_exact",
                           "AMW_TEST_EMPTY", "AMW_TEST_EXACTLY"})
    unsetenv(name);
}

TEST(FileHelpers, Numbers) {
  struct {
    int32_t n;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {2003, "2003"}, {-5, "-5"}, {-12, "-12"}};
  for (const auto& c : cases) EXPECT_EQ(int_to_text(c.n), c.text);
}

TEST(FileHelpers, DirectoryTexts) {
  // A trailing slash doesn't make a level of its own: "/a/b/" and "/a/b" both have the parent
  // "/a/". The root and a bare name have none.
  struct {
    const char* in;
    const char* with_slash;
    const char* parent;
  } cases[] = {
      {"/a/b/", "/a/b/", "/a/"},
      {"/a/b", "/a/b/", "/a/"},
      {"/", "/", ""},
      {"", "/", ""},
      {"name", "name/", ""},
      {"/a/file.cfg", "/a/file.cfg/", "/a/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(with_trailing_separator(c.in), c.with_slash) << c.in;
    EXPECT_EQ(parent_dir(c.in), c.parent) << c.in;
  }
}

TEST(FileHelpers, TokenAddressNameKeepsAddressesApart) {
  EXPECT_EQ(token_address_name("192.168.1.20"), "192_168_1_20");
  // Dropping the dots would turn both addresses into 1921681120; the underscores keep them apart.
  EXPECT_NE(token_address_name("192.168.1.120"), token_address_name("192.168.11.20"));
  EXPECT_EQ(token_address_name("::1"), "::1");
  // The slash is replaced too, so the result stays a single file name.
  EXPECT_EQ(token_address_name("../x"), "___x");
  // The file name carries the first 16 hex digits of the token's SHA-256, not the token itself.
  EXPECT_EQ(session_token_name("/d/", "10_0_0_5", "0123456789abcdef0123456789abcdef"),
            "/d/10_0_0_5." + sha256_hex("0123456789abcdef0123456789abcdef").substr(0, 16) + ".sem");
}

TEST(FileHelpers, ExistsCopyErase) {
  test::temp_dir dir;
  dir.write("Source.wav", "RIFF data");
  dir.write("empty", "");
  mkdir((dir.path() + "sub").c_str(), 0755);
  EXPECT_TRUE(any_entry_matches(dir.path() + "source.WAV"));
  EXPECT_TRUE(any_entry_matches(dir.path() + "sub"));
  EXPECT_TRUE(any_entry_matches(dir.path() + "*.wav"));
  EXPECT_FALSE(any_entry_matches(dir.path() + "*.mp3"));
  EXPECT_FALSE(any_entry_matches(""));

  EXPECT_TRUE(copy_file(dir.path() + "SOURCE.WAV", dir.path() + "copy.wav"));
  EXPECT_EQ(dir.read("copy.wav"), "RIFF data");
  // Copying zero bytes is still a success and must leave a file.
  EXPECT_TRUE(copy_file(dir.path() + "empty", dir.path() + "empty2"));
  EXPECT_TRUE(dir.exists("empty2"));
  EXPECT_FALSE(copy_file(dir.path() + "missing", dir.path() + "never"));
  // A failed copy leaves no empty target behind.
  EXPECT_FALSE(dir.exists("never"));

  EXPECT_TRUE(erase_file(dir.path() + "COPY.WAV"));
  EXPECT_FALSE(dir.exists("copy.wav"));
  // Nothing is left to erase, which is reported as false.
  EXPECT_FALSE(erase_file(dir.path() + "copy.wav"));
}

}  // namespace
}  // namespace amw

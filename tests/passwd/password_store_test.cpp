// password_store_test.cpp: the hash, the rules for a password, and the password line written
// into ansamatweb.cfg.
#include <crypt.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "cgi/cgi_run.h"
#include "passwd/config_password.h"
#include "passwd/password_hash.h"

namespace amw {
namespace {

// Checks password hashing, the rule for acceptable passwords and the rewriting of the config
// file's password line. A hash is checked by giving crypt_r the stored hash as its setting, which
// supplies method and salt, and comparing the whole result; a null result counts as a refusal. The
// config tests run store_password_hash on real files in a temporary directory, then compare the
// bytes, the mode and group, or what files are left.
bool hash_admits(const std::string& hash, const std::string& password) {
  crypt_data work{};
  const char* again = crypt_r(password.c_str(), hash.c_str(), &work);
  return again != nullptr && hash == again;
}

TEST(PasswordHash, IsSha512CryptWithAFreshSalt) {
  std::string first = hash_password("geheim 1");
  std::string second = hash_password("geheim 1");
  EXPECT_TRUE(first.starts_with("$6$")) << first;
  EXPECT_NE(first, second);  // a new salt each time
  EXPECT_TRUE(hash_admits(first, "geheim 1"));
  EXPECT_TRUE(hash_admits(second, "geheim 1"));
  EXPECT_FALSE(hash_admits(first, "geheim 2"));
}

TEST(PasswordHash, RefusesWhatTheLoginCouldNeverAdmit) {
  std::string umlaut = "\xc3\xbc";  // one character, two bytes in UTF-8
  std::string sixty_umlauts;
  for (int i = 0; i < 60; ++i) sixty_umlauts += umlaut;
  struct {
    std::string password;
    bool allowed;
  } cases[] = {
      {"", false},
      {"s", true},
      {std::string(60, 'x'), true},
      {std::string(61, 'x'), false},  // more than the login form's field takes
      {sixty_umlauts, true},
      {sixty_umlauts + "x", false},
      {"tab\there", false},
      {"del\x7f", false},
      {"with space and % & = +", true},
  };
  // An empty problem text means the password is accepted. The limit of 60 counts characters, not
  // bytes: sixty umlauts take 120 bytes and pass, while one more x makes 61 characters and fails.
  for (const auto& c : cases)
    EXPECT_EQ(password_problem(c.password).empty(), c.allowed) << "[" << c.password << "]";
}

// A line counts only when amw_password starts it, so a leading # or space leaves it alone and a
// new line is appended. That line copies the first line's ending, CR LF in the comments case
// although the last line ends in LF; with no ending to copy, LF is used.
TEST(ConfigPassword, ReplacesEveryPasswordLineAndKeepsEveryOtherByte) {
  struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"LF stays LF", "amw_user=owner\namw_password=\nsession_timeout=900\n",
       "amw_user=owner\namw_password=HASH\nsession_timeout=900\n"},
      // The loader takes the last one: both must carry the new hash.
      {"CR LF stays CR LF, two lines", "amw_password=old\r\nx=1\r\namw_password=older\r\n",
       "amw_password=HASH\r\nx=1\r\namw_password=HASH\r\n"},
      {"each line keeps its own ending", "a=1\r\namw_password=\nb=2\rc=3",
       "a=1\r\namw_password=HASH\nb=2\rc=3"},
      {"comments stay, the new line ends as the first",
       "#amw_password=example\r\n amw_password=x\n",
       "#amw_password=example\r\n amw_password=x\namw_password=HASH\r\n"},
      {"an unended last line is ended first", "a=1\nb=2", "a=1\nb=2\namw_password=HASH\n"},
      {"one unended line: LF", "amw_user=owner", "amw_user=owner\namw_password=HASH\n"},
      {"empty file", "", "amw_password=HASH\n"},
      {"blank lines stay", "\r\n\r\namw_password=\r\n", "\r\n\r\namw_password=HASH\r\n"},
      {"long line kept whole", "html_body_line=" + std::string(300, 'b') + "\n",
       "html_body_line=" + std::string(300, 'b') + "\namw_password=HASH\n"},
      // What follows a Ctrl-Z is not read by the loader: the line goes before it.
      {"Ctrl-Z ends the lines",
       "a=1\r\n\x1a"
       "amw_password=x\r\n",
       "a=1\r\namw_password=HASH\r\n\x1a"
       "amw_password=x\r\n"},
  };
  for (const auto& c : cases) {
    test::temp_dir dir;
    dir.write("ansamatweb.cfg", c.before);
    store_password_hash(dir.path() + "ansamatweb.cfg", "HASH", dir.path() + "passwd.lock");
    EXPECT_EQ(dir.read("ansamatweb.cfg"), c.after) << c.what;
    // Neither a replacement file nor a lock may stay beside the config file after a successful
    // store.
    EXPECT_FALSE(dir.exists("ansamatweb.cfg.new")) << c.what;
    EXPECT_FALSE(dir.exists(".ansamatweb.cfg.lock")) << c.what;
  }
}

TEST(ConfigPassword, KeepsOwnerGroupAndMode) {
  test::temp_dir dir;
  std::string file = dir.path() + "ansamatweb.cfg";
  dir.write("ansamatweb.cfg", "amw_password=\n");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // As root the file can be given another owner and the web server's group: the command,
  // which stays root, must not hand the replaced file to root.
  const bool as_root = ::geteuid() == 0;
  uid_t owner = as_root ? 65534 : ::geteuid();
  gid_t group = as_root ? 33 : ::getegid();
  ASSERT_EQ(::chown(file.c_str(), owner, group), 0);
  store_password_hash(file, "HASH", dir.path() + "passwd.lock");
  struct stat after;
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, owner);
  EXPECT_EQ(after.st_gid, group);
}

TEST(ConfigPassword, AMissingFileIsNotCreated) {
  test::temp_dir dir;
  EXPECT_THROW(
      store_password_hash(dir.path() + "ansamatweb.cfg", "HASH", dir.path() + "passwd.lock"),
      std::runtime_error);
  // The failed store must not leave a new, nearly empty config file behind.
  EXPECT_FALSE(dir.exists("ansamatweb.cfg"));
}

}  // namespace
}  // namespace amw

// session_secret_test.cpp: SHA-256 and the comparison of secrets as we use nettle's, the
// session cookie's texts and the login throttle's
// counting over time.
#include <gtest/gtest.h>

#include <string>

#include "auth/digest.h"
#include "auth/login_throttle.h"
#include "auth/session_cookie.h"
#include "cgi/cgi_run.h"

namespace amw {
namespace {

TEST(Sha256, KnownDigests) {
  struct {
    std::string message;
    const char* digest;
  } cases[] = {
      // The examples of FIPS 180-4: one block, two blocks, a million bytes.
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // Around the block end, where the length does or does not fit behind the message.
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : cases) EXPECT_EQ(sha256_hex(c.message), c.digest) << c.message.size();
}

TEST(EqualInConstantTime, EqualOnlyWhenLengthAndEveryByteAgree) {
  struct {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"secret", "secret", true},
      {"secret", "secreT", false},
      {"Secret", "secret", false},
      {"secret", "secret\r\n", false},  // a prefix is not the text
      {"", "x", false},
      {std::string_view("a\0b", 3), std::string_view("a\0c", 3), false},  // past a NUL too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(equal_in_constant_time(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(equal_in_constant_time(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(SessionCookie, ValueFromTheCookieHeader) {
  struct {
    const char* header;
    const char* value;
  } cases[] = {
      {"amw_session=abc", "abc"},
      {"a=1; amw_session=abc; b=2", "abc"},
      {"a=1;amw_session=abc", "abc"},
      {" amw_session = abc ", "abc"},
      {"amw_session=first; amw_session=second", "first"},
      {"xamw_session=abc; amw_sessionx=def", ""},
      {"a=amw_session=abc", ""},
      {"amw_session", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cookie_value(c.header, session_cookie_name), c.value) << c.header;
}

TEST(SessionCookie, NewSecretsHaveTheirFormAndDiffer) {
  std::string first = new_session_secret(), second = new_session_secret();
  EXPECT_TRUE(is_session_secret(first)) << first;
  EXPECT_TRUE(is_session_secret(second)) << second;
  EXPECT_NE(first, second);
  for (const char* text :
       {"", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
        "0123456789ABCDEF0123456789abcdef", "0123456789abcdef0123456789abcdeg"})
    EXPECT_FALSE(is_session_secret(text)) << text;
}

TEST(ThrottleKey, IPv6CountsByItsNetwork) {
  struct {
    const char* address;
    const char* key;
  } cases[] = {
      {"192.168.1.20", "192.168.1.20"},
      {"2001:db8:1:2::10", "2001:db8:1:2::/64"},
      {"2001:0DB8:0001:0002:ffff:1:2:3", "2001:db8:1:2::/64"},
      {"fe80::1%eth0", "fe80:0:0:0::/64"},
      {"::ffff:10.0.0.7", "10.0.0.7"},
      {"::1", "0:0:0:0::/64"},
      {"not|an address\r\n", "not_an_address__"},
  };
  for (const auto& c : cases) EXPECT_EQ(throttle_key(c.address), c.key) << c.address;
}

class LoginThrottleTest : public ::testing::Test {
 protected:
  login_throttle at(std::time_t now, const std::string& address = "192.168.1.20",
                    const std::string& device = "") {
    return login_throttle(dir.path(), address, device, now);
  }
  void fail(std::time_t now, const std::string& address = "192.168.1.20",
            const std::string& device = "") {
    at(now, address, device).record_failure();
  }

  test::temp_dir dir;
  const std::time_t start = 1'800'000'000;
};

TEST_F(LoginThrottleTest, FiveFailuresInTheWindowImposeTheWait) {
  for (int i = 0; i < 4; ++i) fail(start + 60 * i);
  EXPECT_EQ(at(start + 240).seconds_to_wait(), 0);
  fail(start + 240);
  EXPECT_EQ(at(start + 240).seconds_to_wait(), throttle_wait_seconds);
  EXPECT_EQ(at(start + 300).seconds_to_wait(), throttle_wait_seconds - 60);
  EXPECT_EQ(at(start + 240 + throttle_wait_seconds - 1).seconds_to_wait(), 1);
  // When the wait is over the address has five tries again.
  for (int i = 0; i < 4; ++i) fail(start + 240 + throttle_wait_seconds + i);
  EXPECT_EQ(at(start + 240 + throttle_wait_seconds + 4).seconds_to_wait(), 0);
}

TEST_F(LoginThrottleTest, FailuresOutsideTheWindowDoNotCount) {
  // One failure every four minutes: never five within fifteen.
  for (int i = 0; i < 12; ++i) {
    fail(start + 240 * i);
    EXPECT_EQ(at(start + 240 * i).seconds_to_wait(), 0) << i;
  }
  // Four old ones and one new: no wait.
  for (int i = 0; i < 4; ++i) fail(start + 10'000 + i);
  fail(start + 10'000 + throttle_window_seconds);
  EXPECT_EQ(at(start + 10'000 + throttle_window_seconds).seconds_to_wait(), 0);
}

TEST_F(LoginThrottleTest, SuccessClearsTheCountOfItsAddressOnly) {
  for (int i = 0; i < 4; ++i) {
    fail(start, "10.0.0.1");
    fail(start, "10.0.0.2");
  }
  at(start, "10.0.0.1").record_success();
  fail(start, "10.0.0.1");
  fail(start, "10.0.0.2");
  EXPECT_EQ(at(start, "10.0.0.1").seconds_to_wait(), 0);
  EXPECT_EQ(at(start, "10.0.0.2").seconds_to_wait(), throttle_wait_seconds);
}

TEST_F(LoginThrottleTest, StateFileStaysSmallAndSurvivesDamage) {
  for (int i = 0; i < 5; ++i) fail(start, "10.0.0.1");
  std::string kept = dir.read("amw_logins.dat");
  // Lines it cannot read are dropped; the address's own entry still counts.
  dir.write("amw_logins.dat", "garbage\r\n|1|2\r\nx|y|z\r\n" + kept);
  EXPECT_EQ(at(start).seconds_to_wait(), 0);
  EXPECT_EQ(at(start, "10.0.0.1").seconds_to_wait(), throttle_wait_seconds);
  // A wait from a clock that was set back is no longer than a wait.
  dir.write("amw_logins.dat", "10.0.0.1|" + std::to_string(start + 100'000) + "|\r\n");
  EXPECT_EQ(at(start, "10.0.0.1").seconds_to_wait(), throttle_wait_seconds);
  // Entries that count no more are left out when the file is written.
  fail(start + 100'000, "10.0.0.3");
  EXPECT_EQ(dir.read("amw_logins.dat"), "10.0.0.3|0|" + std::to_string(start + 100'000) + "\r\n");
}

TEST_F(LoginThrottleTest, ADeviceCountsAloneAndIsNotHeldUpByItsAddress) {
  const std::string device = "00112233445566778899aabbccddeeff";
  for (int i = 0; i < 20; ++i) fail(start, "192.168.1.20");
  EXPECT_GT(at(start).seconds_to_wait(), 0);
  EXPECT_EQ(at(start, "192.168.1.20", device).seconds_to_wait(), 0);
  for (int i = 0; i < 5; ++i) fail(start, "192.168.1.20", device);
  EXPECT_EQ(at(start, "192.168.1.20", device).seconds_to_wait(), throttle_wait_seconds);
  // Its own failures hold up the device and nobody else.
  EXPECT_EQ(at(start, "192.168.1.21").seconds_to_wait(), 0);
  EXPECT_EQ(at(start, "192.168.1.20", "ffeeddccbbaa99887766554433221100").seconds_to_wait(), 0);
}

TEST_F(LoginThrottleTest, AFullFileCountsNewAddressesAgainstOneSharedBudget) {
  // The file holds as many addresses as it may, each with one failure.
  std::string full;
  for (size_t i = 0; i < max_address_entries; ++i)
    full += "10." + std::to_string(i / 256) + "." + std::to_string(i % 256) + ".1|0|" +
            std::to_string(start) + "\r\n";
  dir.write("amw_logins.dat", full);
  EXPECT_FALSE(at(start, "10.0.0.1").counts_against_shared_budget());
  EXPECT_TRUE(at(start, "172.16.0.1").counts_against_shared_budget());
  EXPECT_FALSE(
      at(start, "172.16.0.1", "00112233445566778899aabbccddeeff").counts_against_shared_budget());
  for (int i = 0; i < shared_budget_failures - 1; ++i)
    fail(start, "172.16." + std::to_string(i) + ".1");
  EXPECT_EQ(at(start, "172.16.99.1").seconds_to_wait(), 0);
  fail(start, "172.16.99.1");
  // New addresses wait; those with a count of their own, and devices, do not.
  EXPECT_EQ(at(start, "172.16.100.1").seconds_to_wait(), throttle_wait_seconds);
  EXPECT_EQ(at(start, "10.0.0.1").seconds_to_wait(), 0);
  EXPECT_EQ(at(start, "172.16.100.1", "00112233445566778899aabbccddeeff").seconds_to_wait(), 0);
  // Nobody's count was pushed out.
  std::string after = dir.read("amw_logins.dat");
  EXPECT_EQ(after.substr(0, full.size()), full);
  // When the window is over, the entries go and new addresses count on their own again.
  EXPECT_FALSE(at(start + throttle_window_seconds + throttle_wait_seconds, "172.16.100.1")
                   .counts_against_shared_budget());
}

}  // namespace
}  // namespace amw

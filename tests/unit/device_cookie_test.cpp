// device_cookie_test.cpp: the HMAC, the device cookie's value and the key file.
#include "auth/device_cookie.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "auth/device_key.h"
#include "auth/digest.h"
#include "auth/hmac.h"
#include "cgi/cgi_run.h"
#include "text/text.h"

namespace amw {
namespace {

// Checks HMAC-SHA256 against published examples, then verifies a signed cookie unchanged and in
// altered forms, then makes, rereads and replaces the key file in a temporary directory. The
// cookie test passes in its own keys and clock, so it needs neither the key file nor the time of
// day. This helper views text as bytes without copying, so the text must outlive the span.
std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(Hmac, MatchesTheRfc4231Examples) {
  // Test cases 2 and 6 of RFC 4231: a short key, and a key longer than a block.
  EXPECT_EQ(lower_hex(hmac_sha256(bytes_of("Jefe"), "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // 131 bytes exceed SHA-256's 64-byte block, so HMAC hashes this key before using it.
  std::string long_key(131, '\xaa');
  EXPECT_EQ(lower_hex(hmac_sha256(bytes_of(long_key),
                                  "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
  EXPECT_TRUE(same_bytes_in_constant_time(bytes_of("abc"), bytes_of("abc")));
  EXPECT_FALSE(same_bytes_in_constant_time(bytes_of("abc"), bytes_of("abd")));
  EXPECT_FALSE(same_bytes_in_constant_time(bytes_of("abc"), bytes_of("abcd")));
}

TEST(DeviceCookie, OnlyAnUnexpiredValueSignedForTheLoginNameProvesItsDevice) {
  const device_key_bytes key{1, 2, 3};
  const device_key_bytes other_key{3, 2, 1};
  const std::string id = "00112233445566778899aabbccddeeff";
  const std::time_t now = 1'800'000'000;
  const std::string good = signed_device_cookie(id, now + 60, "owner", key);
  EXPECT_EQ(verified_device(good, "owner", key, now), id);

  std::string forged = good;
  // Picks a digit other than the last one, so the value changes whatever the signature ends in.
  forged.back() = forged.back() == '0' ? '1' : '0';
  std::string other_id = good;
  other_id[0] = 'f';
  std::string longer_life = good;
  // The expiry starts at index 33, after the 32-digit id and its separator, and has ten digits:
  // 1800000060 becomes 1800009999 under the old signature.
  longer_life.replace(id.size() + 1, 10, std::to_string(now + 9999));
  // The expired case asks at exactly now + 60, so a cookie is already refused at its expiry
  // second. The upper-case id is signed with the right key and name, so its refusal comes from the
  // form of the id.
  struct {
    const char* what;
    std::string value;
    std::string name;
    const device_key_bytes* key;
    std::time_t now;
  } refused[] = {
      {"expired", good, "owner", &key, now + 60},
      {"another login name", good, "other", &key, now},
      {"another key", good, "owner", &other_key, now},
      {"a changed signature", forged, "owner", &key, now},
      {"a changed expiry", longer_life, "owner", &key, now},
      {"another device's id", other_id, "owner", &key, now},
      {"no signature", good.substr(0, good.rfind('.') + 1), "owner", &key, now},
      {"upper-case digits",
       signed_device_cookie("00112233445566778899AABBCCDDEEFF", now + 60, "owner", key), "owner",
       &key, now},
      {"empty", "", "owner", &key, now},
      {"garbage", "..", "owner", &key, now},
  };
  for (const auto& c : refused)
    EXPECT_EQ(verified_device(c.value, c.name, *c.key, c.now), std::nullopt) << c.what;
}

TEST(DeviceKey, IsMadeOnceReadableByItsOwnerOnly) {
  test::temp_dir dir;
  auto first = device_key(dir.path());
  ASSERT_TRUE(first);
  struct stat info;
  ASSERT_EQ(::stat((dir.path() + "amw_device.key").c_str(), &info), 0);
  // 07777 takes in the set-id and sticky bits too, so none of them may be set.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_size, 32);
  EXPECT_EQ(device_key(dir.path()), first);
  // A file that is no key (cut short) is replaced by a new key.
  dir.write("amw_device.key", "short");
  auto second = device_key(dir.path());
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  // The replacement was stored, not just returned: the next call gives the same key.
  EXPECT_EQ(device_key(dir.path()), second);
}

}  // namespace
}  // namespace amw

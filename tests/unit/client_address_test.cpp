// client_address_test.cpp: the one written form of every address a client or proxy sends.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/ip_address.h"

namespace amw {
namespace {

// Runs canonical_address over spellings of client addresses: a port, brackets and outer spaces go,
// IPv6 comes out shortened and in lower case, and what is no full address gives no value.
TEST(CanonicalAddress, EveryFormGivesTheOneTheTokensAndTheThrottleAreNamedBy) {
  struct {
    const char* sent;
    std::optional<std::string> canonical;
  } cases[] = {
      {"192.168.1.20", "192.168.1.20"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {" 10.0.0.5:80 ", "10.0.0.5"},
      {"::ffff:10.0.0.7", "10.0.0.7"},
      {"[::FFFF:192.168.1.9]:8080", "192.168.1.9"},
      {"[2001:DB8::1]:443", "2001:db8::1"},
      {"2001:0db8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
      {"256.1.1.1", std::nullopt},
      {"192.168.1", std::nullopt},
      {"unknown", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(canonical_address(c.sent), c.canonical) << c.sent;
}

}  // namespace
}  // namespace amw

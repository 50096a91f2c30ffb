// login_defences_test.cpp: the client behind a trusted proxy, device cookies, the shared
// budget of a full count file, and cross-site logins, through ansamatweb.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "auth/device_cookie.h"
#include "auth/device_key.h"
#include "cgi/session_fixture.h"

namespace amw::test {
namespace {

// The address field of every line of the activity log.
std::vector<std::string> logged_addresses(const std::string& log_file) {
  std::vector<std::string> addresses;
  std::istringstream content(read_file(log_file));
  std::string line;
  while (std::getline(content, line)) {
    size_t first = line.find(" - ");
    size_t second = line.find(" - ", first + 3);
    addresses.push_back(line.substr(first + 3, second - first - 3));
  }
  return addresses;
}

// The value of the device cookie that a response sets; empty when it sets none.
std::string device_cookie_set_by(const std::string& output) {
  const std::string start = "Set-Cookie: amw_device=";
  size_t at = output.find(start);
  if (at == std::string::npos || at > output.find("\r\n\r\n")) return "";
  at += start.size();
  return output.substr(at, output.find(';', at) - at);
}

class LoginDefencesTest : public SessionTest {
 protected:
  std::string log_file() const { return dir.path() + "ansamatweb.log"; }

  // What the device cookie of a browser says when it is sent.
  static std::pair<const std::string, std::string> device(const std::string& value) {
    return {"HTTP_COOKIE", "amw_device=" + value};
  }
};

TEST_F(LoginDefencesTest, TheClientBehindATrustedProxy) {
  struct {
    const char* what;
    std::string trusted;  // trusted_proxy=; empty: no such line
    std::string remote_addr;
    std::string forwarded_for;
    std::string client;  // the address every log line of the request names
  } cases[] = {
      {"one proxy", "10.0.0.1", "10.0.0.1", "203.0.113.5", "203.0.113.5"},
      {"with a port", "10.0.0.1", "10.0.0.1", "203.0.113.5:4711", "203.0.113.5"},
      {"IPv6 in brackets, canonical", "10.0.0.1", "10.0.0.1", "[2001:DB8:0::5]:443", "2001:db8::5"},
      {"IPv6 bare", "10.0.0.1", "10.0.0.1", "2001:db8::5", "2001:db8::5"},
      {"what the client sent before is not believed", "10.0.0.1", "10.0.0.1",
       "1.2.3.4, 203.0.113.5", "203.0.113.5"},
      {"two proxies", "10.0.0.1, 10.0.0.2", "10.0.0.2", "1.2.3.4,203.0.113.5, 10.0.0.1",
       "203.0.113.5"},
      {"a proxy by its IPv6 address", "::1", "::1", "203.0.113.5", "203.0.113.5"},
      {"a proxy by its IPv4-mapped address", "10.0.0.1", "::ffff:10.0.0.1", "203.0.113.5",
       "203.0.113.5"},
      {"spoofed from an untrusted address", "10.0.0.1", "192.168.1.20", "203.0.113.5",
       "192.168.1.20"},
      {"no trusted_proxy line", "", "10.0.0.1", "203.0.113.5", "10.0.0.1"},
      {"garbage last: the proxy's own", "10.0.0.1", "10.0.0.1", "203.0.113.5, unknown", "10.0.0.1"},
      {"garbage before the proxies: the proxy's own", "10.0.0.1,10.0.0.2", "10.0.0.2",
       "203.0.113.5, 1.2.3.999, 10.0.0.1", "10.0.0.2"},
      {"only proxies", "10.0.0.1,10.0.0.2", "10.0.0.2", "10.0.0.1", "10.0.0.2"},
      {"none", "10.0.0.1", "10.0.0.1", "", "10.0.0.1"},
      {"a line end in the entry: no address", "10.0.0.1", "10.0.0.1", "203.0.113.5\r\n",
       "10.0.0.1"},
  };
  for (const auto& c : cases) {
    write_web_config(
        dir, base_config + (c.trusted.empty() ? "" : "trusted_proxy=" + c.trusted + "\r\n"));
    ::unlink(log_file().c_str());
    run("", c.remote_addr, "", "", {{"HTTP_X_FORWARDED_FOR", c.forwarded_for}});
    std::vector<std::string> addresses = logged_addresses(log_file());
    ASSERT_GT(addresses.size(), 5u) << c.what;  // the loader's lines are among them
    for (const std::string& address : addresses) EXPECT_EQ(address, c.client) << c.what;
  }
}

TEST_F(LoginDefencesTest, BehindTheProxyTheClientsAddressDecidesEverything) {
  const std::string proxy = "trusted_proxy=10.0.0.1\r\n";
  // A login through the proxy makes the client's token, and its cookies are Secure when the
  // proxy says the browser spoke HTTPS.
  write_web_config(dir, base_config + proxy);
  cgi_result login =
      post_login("secret", "10.0.0.1",
                 {{"HTTP_X_FORWARDED_FOR", "203.0.113.5"}, {"HTTP_X_FORWARDED_PROTO", "https"}});
  std::string secret = secret_set_by(login.output);
  EXPECT_TRUE(dir.exists(token_name(secret, "203.0.113.5")));
  EXPECT_TRUE(tokens("10_0_0_1").empty());
  EXPECT_NE(login.output.find("amw_session=" + secret +
                              "; HttpOnly; SameSite=Strict; Path=/; "
                              "Secure\r\n"),
            std::string::npos);
  EXPECT_NE(login.output.find("; Max-Age=31536000; HttpOnly; SameSite=Strict; Path=/; Secure\r\n"),
            std::string::npos);
  EXPECT_TRUE(
      is_calls_list(run("", "10.0.0.1", "", secret, {{"HTTP_X_FORWARDED_FOR", "203.0.113.5"}})));
  // Sent by anyone else, X-Forwarded-Proto makes nothing Secure.
  cgi_result direct = post_login("secret", "192.168.1.20", {{"HTTP_X_FORWARDED_PROTO", "https"}});
  EXPECT_EQ(direct.output.find("Secure"), std::string::npos);

  // Free access goes by the client's address, and never admits the proxy's own.
  write_web_config(dir, base_config + proxy + "free_access_for_ip=203.0.113.5\r\n");
  EXPECT_TRUE(
      is_calls_list(run("", "10.0.0.1", "", "", {{"HTTP_X_FORWARDED_FOR", "203.0.113.5"}})));
  EXPECT_EQ(run("", "10.0.0.1", "", "", {{"HTTP_X_FORWARDED_FOR", "203.0.113.6"}}).output,
            login_form);
  write_web_config(dir, base_config + proxy + "free_access_for_ip=10.0.0.1\r\n");
  EXPECT_EQ(run("", "10.0.0.1", "", "", {{"HTTP_X_FORWARDED_FOR", "garbage"}}).output, login_form);
  // Nor does an address rule of amw_limited.cfg, not even one for an empty address.
  write_web_config(dir, base_config + proxy + "limit_for_ip\r\nfree_access_for_ip=10.0.0.\r\n");
  dir.write("amw_limited.cfg", "10.0.0.1|*\r\n|*\r\n");
  EXPECT_EQ(run("", "10.0.0.1", "").output, login_form);

  // Throttled by the client's address: five failures of one client hold up that client only.
  write_web_config(dir, base_config + proxy);
  for (int i = 0; i < 5; ++i)
    post_login("wrong", "10.0.0.1", {{"HTTP_X_FORWARDED_FOR", "203.0.113.7"}});
  EXPECT_NE(post_login("secret", "10.0.0.1", {{"HTTP_X_FORWARDED_FOR", "203.0.113.7"}})
                .output.find("Too many failed logins"),
            std::string::npos);
  EXPECT_TRUE(
      is_login(post_login("secret", "10.0.0.1", {{"HTTP_X_FORWARDED_FOR", "203.0.113.8"}})));
}

TEST_F(LoginDefencesTest, TheSiteOfACrossSiteCheckIsTheProxysForwardedHost) {
  write_web_config(dir, base_config + "trusted_proxy=10.0.0.1\r\n");
  const std::map<std::string, std::string> through_proxy = {
      {"HTTP_HOST", "127.0.0.1:8080"},
      {"HTTP_REFERER", "https://amw.example.org/cgi-bin/ansamatweb"},
      {"HTTP_ORIGIN", "https://amw.example.org"},
      {"HTTP_X_FORWARDED_FOR", "203.0.113.5"},
      {"HTTP_X_FORWARDED_HOST", "amw.example.org"},
      {"HTTP_X_FORWARDED_PROTO", "https"}};
  EXPECT_FALSE(secret_set_by(post_login("secret", "10.0.0.1", through_proxy).output).empty());
  // The same headers from an address that is no trusted proxy: the Referer names another site.
  EXPECT_EQ(post_login("secret", "192.168.1.20", through_proxy).output,
            keeping_name(login_form, "owner"));
  EXPECT_TRUE(logged("Refused cross-site request: login"));
}

TEST_F(LoginDefencesTest, CrossSiteLoginPostsAreRefusedUncheckedAndCountNothing) {
  const std::map<std::string, std::string> cross_site[] = {
      {{"HTTP_SEC_FETCH_SITE", "cross-site"}},
      {{"HTTP_SEC_FETCH_SITE", "same-site"}},
      {{"HTTP_HOST", "amw.example.org"}, {"HTTP_REFERER", "https://evil.example/login"}},
      {{"HTTP_HOST", "amw.example.org"}, {"HTTP_ORIGIN", "https://evil.example"}},
  };
  for (int round = 0; round < 3; ++round) {
    for (const auto& environment : cross_site) {
      EXPECT_EQ(post_login("wrong", "192.168.1.20", environment).output,
                keeping_name(login_form, "owner"));
      // Not even the right password logs in from another site's page.
      EXPECT_EQ(post_login("secret", "192.168.1.20", environment).output,
                keeping_name(login_form, "owner"));
    }
  }
  EXPECT_EQ(logged_count("Refused cross-site request: login"), 24);
  EXPECT_FALSE(logged("Wrong name or password !"));
  EXPECT_FALSE(dir.exists("amw_logins.dat"));
  EXPECT_TRUE(tokens().empty());
  // The owner's own page is still served at once.
  EXPECT_TRUE(
      is_login(post_login("secret", "192.168.1.20", {{"HTTP_SEC_FETCH_SITE", "same-origin"}})));
}

// The front end's own state goes where amw_state_path= says, so that the answering
// machine's directory holds none of it: the device key and the failed-login counts.
TEST_F(LoginDefencesTest, TheStateGoesToTheStateDirectory) {
  temp_dir state;
  write_web_config(dir, base_config + "amw_state_path=" + state.path() + "\r\n");
  EXPECT_EQ(post_login("wrong").output, wrong_login);
  EXPECT_TRUE(is_login(post_login()));
  for (const char* name : {"amw_device.key", "amw_logins.dat"}) {
    EXPECT_TRUE(state.exists(name)) << name;
    EXPECT_FALSE(dir.exists(name)) << name;
  }
  // The session itself stays the data directory's: its token is the address's.
  EXPECT_EQ(tokens().size(), 1u);
}

TEST_F(LoginDefencesTest, AKnownDeviceIsNotLockedOutByOthersFailures) {
  std::string known = device_cookie_set_by(post_login().output);
  ASSERT_FALSE(known.empty());
  // Twenty failures from elsewhere at its address lock the address.
  for (int i = 0; i < 20; ++i) post_login("wrong");
  const std::string refused =
      login_form_keeping("Too many failed logins; please try again in 15 minutes.", "owner");
  EXPECT_EQ(post_login().output, refused);
  // The device that logged in before is admitted, and keeps its id.
  cgi_result again = post_login("secret", "192.168.1.20", {device(known)});
  EXPECT_TRUE(is_login(again));
  EXPECT_EQ(device_cookie_set_by(again.output).substr(0, 32), known.substr(0, 32));

  // A forged or expired device cookie counts as none: the address's wait holds.
  auto key = device_key(dir.path());
  ASSERT_TRUE(key);
  std::string id = known.substr(0, 32);
  std::string forged = known;
  forged.back() = forged.back() == '0' ? '1' : '0';
  const std::string not_valid[] = {
      forged,
      signed_device_cookie(id, std::time(nullptr) - 1, "owner", *key),
      signed_device_cookie(id, std::time(nullptr) + 3600, "someone else", *key),
      "garbage",
  };
  for (const std::string& cookie : not_valid)
    EXPECT_EQ(post_login("secret", "192.168.1.20", {device(cookie)}).output, refused) << cookie;
  EXPECT_TRUE(
      logged("Login refused: too many failed logins from 192.168.1.20, device cookie "
             "not valid, 15 minutes to wait !"));
  EXPECT_TRUE(
      logged("Login refused: too many failed logins from 192.168.1.20, no device "
             "cookie, 15 minutes to wait !"));

  // The device's own failures hold up the device alone.
  for (int i = 0; i < 5; ++i) post_login("wrong", "192.168.1.30", {device(known)});
  EXPECT_EQ(post_login("secret", "192.168.1.30", {device(known)}).output, refused);
  EXPECT_TRUE(
      logged("Login refused: too many failed logins from this device, valid device "
             "cookie, 15 minutes to wait !"));
  EXPECT_TRUE(is_login(post_login("secret", "192.168.1.30")));
}

TEST_F(LoginDefencesTest, AFloodOfNetworksLeavesTheAttackersCountInForce) {
  auto started = std::chrono::steady_clock::now();
  const std::string attacker = "2001:db8:aaaa:1::1";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(post_login("wrong", attacker).output, wrong_login);
  // One failure from each of 1,001 other /64 networks of one /48: the file fills up with
  // the attacker's count kept, and the networks beyond it go to the shared budget.
  for (int net = 0; net < 1001; ++net) {
    std::ostringstream address;
    address << "2001:db8:bbbb:" << std::hex << net << "::1";
    EXPECT_EQ(post_login("wrong", address.str()).output, wrong_login) << net;
  }
  // The attacker's fifth failure still counts, and its wait holds, the right password too.
  EXPECT_EQ(post_login("wrong", attacker).output, wrong_login);
  EXPECT_EQ(post_login("secret", "2001:db8:aaaa:1::99").output,
            login_form_keeping("Too many failed logins; please try again in 15 minutes.", "owner"));
  // The file stays bounded: the thousand addresses and the shared budget's two failures.
  std::string counts = dir.read("amw_logins.dat");
  EXPECT_EQ(std::count(counts.begin(), counts.end(), '\n'), 1001);
  EXPECT_NE(counts.find("\r\n*|0|"), std::string::npos);
  // When the budget is spent, a new network is told so, and the attacker's wait is unchanged.
  size_t shared_line = counts.find("\r\n*|") + 2;
  std::string spent = counts.substr(0, shared_line) + "*|" +
                      std::to_string(std::time(nullptr) + 600) + "|" +
                      counts.substr(counts.find("\r\n", shared_line));
  dir.write("amw_logins.dat", spent);
  EXPECT_EQ(post_login("secret", "2001:db8:cccc::1").output,
            login_form_keeping("Too many failed logins from new addresses; please try again in "
                               "10 minutes, or from a device that logged in before.",
                               "owner"));
  EXPECT_TRUE(
      logged("Login refused: too many failed logins from new addresses, no device "
             "cookie, 10 minutes to wait !"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

}  // namespace
}  // namespace amw::test

// session_test.cpp: login, session tokens, free access and logout, through ansamatweb.
#include <crypt.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "auth/digest.h"
#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"
#include "cgi/session_fixture.h"

namespace amw::test {
namespace {

// The form carries the way back to a page view; a change is not made, and the form says so.
TEST_F(SessionTest, WithoutTokenEveryRequestGetsTheLoginForm) {
  const std::string back = "<input type=hidden name=\"back\" value=\"ansamatweb\">";
  struct {
    const char* query;
    std::string page;
  } cases[] = {
      {"", login_form},
      {"callslog",
       login_form_back_to({back, "<input type=hidden name=\"back_callslog\" value=\"\">"})},
      {"trashcan",
       login_form_saying("Not saved: your session had ended. Log in and send it again.")},
      {"sorting=&target=All",
       login_form_back_to({back, "<input type=hidden name=\"back_sorting\" value=\"\">",
                           "<input type=hidden name=\"back_target\" value=\"All\">"})},
      {"nothing", login_form},
  };
  for (const auto& c : cases) {
    cgi_result result = run(c.query);
    EXPECT_EQ(result.output, c.page) << c.query;
    EXPECT_EQ(result.exit_code, 0);
  }
  EXPECT_TRUE(logged("No Token exist - force login !"));
  EXPECT_FALSE(dir.exists("trashcan.sem"));
  EXPECT_TRUE(tokens().empty());
}

TEST_F(SessionTest, LoginForms) {
  // A crypt(3) hash made here, as `openssl passwd -6` would make one.
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  ASSERT_NE(crypt_gensalt_rn("$6$", 0, nullptr, 0, salt, sizeof salt), nullptr);
  crypt_data work{};
  const char* hashed = crypt_r("secret", salt, &work);
  ASSERT_NE(hashed, nullptr);
  const std::string hash = hashed;

  struct {
    const char* what;
    std::string account;  // the account lines of the configuration
    std::string body;     // the posted form
    bool admitted;
  } cases[] = {
      {"right name and password", "", "name=owner&password=secret", true},
      {"wrong password", "", "name=owner&password=Secret", false},
      {"wrong name", "", "name=other&password=secret", false},
      {"second field not password", "", "name=owner&pw=secret", false},
      {"password with more after it", "", "name=owner&password=secretX", false},
      {"hashed password", "amw_password=" + hash + "\r\n", "name=owner&password=secret", true},
      {"hashed password, wrong", "amw_password=" + hash + "\r\n", "name=owner&password=secreT",
       false},
      {"hash typed as the password", "amw_password=" + hash + "\r\n", "name=owner&password=" + hash,
       false},
      {"percent-encoded values", "amw_user=o w&n\r\namw_password=p@ss+1,2\r\n",
       "name=o+w%26n&password=p%40ss%2B1%2C2", true},
      {"encoded value not decoded twice", "amw_user=o w&n\r\namw_password=p@ss+1,2\r\n",
       "name=o+w%26n&password=p%2540ss%2B1%2C2", false},
      {"empty account", "amw_user=\r\namw_password=\r\n", "name=&password=", false},
  };
  for (const auto& c : cases) {
    write_web_config(dir, base_config + c.account);
    for (const std::string& token : tokens()) ::unlink(token_path(token).c_str());
    ::unlink((dir.path() + "amw_logins.dat").c_str());  // no case waits for the ones before
    cgi_result result = run("", "192.168.1.20", c.body);
    EXPECT_EQ(result.exit_code, 0) << c.what;
    if (c.admitted) {
      EXPECT_TRUE(is_login(result)) << c.what << "\n" << result.output;
      std::string secret = secret_set_by(result.output);
      EXPECT_EQ(dir.read(token_name(secret)), amw::sha256_hex(secret) + "\r\n") << c.what;
    } else {
      std::string sent = c.body.substr(5, c.body.find('&') - 5);
      std::string refusal = wrong_login_keeping(sent == "o+w%26n" ? "o w&amp;n" : sent);
      if (c.account.ends_with("amw_password=\r\n")) refusal = with_no_password_notice(refusal);
      EXPECT_EQ(result.output, refusal) << c.what;
      EXPECT_TRUE(tokens().empty()) << c.what;
    }
  }
  // The name is kept as typed, a letter beyond ASCII and markup included.
  write_web_config(dir, base_config);
  ::unlink((dir.path() + "amw_logins.dat").c_str());
  EXPECT_EQ(run("", "192.168.1.20", "name=J%C3%B6rg%22%3E&password=x").output,
            wrong_login_keeping("J&#246;rg&quot;&gt;"));
}

// Before a password is set nobody can log in: the form and the answer to a login say so and
// how to set one, and still admit nobody; once one is set, neither says it.
TEST_F(SessionTest, WithoutAPasswordTheLoginPagesSayHowToSetOne) {
  struct {
    const char* password_line;
    bool notice;
  } cases[] = {
      {"amw_password=\r\n", true},
      {"amw_password=secret\r\n", false},
  };
  for (const auto& c : cases) {
    write_web_config(dir, base_config + c.password_line);
    auto shown = [&](const std::string& page) {
      return c.notice ? with_no_password_notice(page) : page;
    };
    EXPECT_EQ(run("").output, shown(login_form)) << c.password_line;
    ::unlink((dir.path() + "amw_logins.dat").c_str());
    EXPECT_EQ(post_login("").output, shown(wrong_login)) << c.password_line;
    EXPECT_EQ(post_login("wrong").output, shown(wrong_login)) << c.password_line;
    EXPECT_TRUE(tokens().empty()) << c.password_line;
  }
}

TEST_F(SessionTest, LoginCookieAndToken) {
  cgi_result first = post_login();
  std::string secret = secret_set_by(first.output);
  ASSERT_EQ(secret.size(), 32u);
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos) << secret;
  EXPECT_TRUE(is_login(first));
  struct stat info;
  ASSERT_EQ(::lstat(token_path(token_name(secret)).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  EXPECT_EQ(dir.read(token_name(secret)), amw::sha256_hex(secret) + "\r\n");

  // Over HTTPS the cookie is sent back over HTTPS only; every login makes a new secret.
  for (const auto& https :
       std::map<std::string, std::string>{{"HTTPS", "on"}, {"REQUEST_SCHEME", "https"}}) {
    cgi_result secure = run("", "192.168.1.20", "name=owner&password=secret", "", {https});
    std::string again = secret_set_by(secure.output);
    EXPECT_NE(again, secret) << https.first;
    EXPECT_TRUE(
        secure.output.starts_with("Status: 303 See Other\r\nSet-Cookie: amw_session=" + again +
                                  "; HttpOnly; SameSite=Strict; Path=/; Secure\r\n"))
        << https.first;
  }
  // A link planted at the old one-per-address name is removed, never followed.
  write_file(dir.path() + "elsewhere", "keep");
  ASSERT_EQ(::symlink((dir.path() + "elsewhere").c_str(), token_path("192_168_1_20.sem").c_str()),
            0);
  std::string last = secret_set_by(post_login().output);
  EXPECT_EQ(dir.read("elsewhere"), "keep");
  EXPECT_FALSE(dir.exists("192_168_1_20.sem"));
  ASSERT_EQ(::lstat(token_path(token_name(last)).c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(SessionTest, AdmittedOnlyWithTheCookieOfTheLogin) {
  const std::string hash_line = amw::sha256_hex(test_secret) + "\r\n";
  struct {
    const char* what;
    std::string token;   // the token's content
    std::string cookie;  // the Cookie header; empty: none
    std::string output;  // "list": admitted
  } cases[] = {
      {"the login's cookie", hash_line, "amw_session=" + test_secret, "list"},
      {"among other cookies", hash_line, "a=1; amw_session=" + test_secret + "; b=2", "list"},
      {"no cookie", hash_line, "", login_form},
      {"another cookie only", hash_line, "other=" + test_secret, login_form},
      {"another browser's secret", hash_line, "amw_session=" + other_secret,
       session_ended_for_cookie},
      {"the hash as the secret", hash_line, "amw_session=" + amw::sha256_hex(test_secret),
       session_ended_for_cookie},
      {"upper-case secret", hash_line, "amw_session=0123456789ABCDEF0123456789ABCDEF",
       session_ended_for_cookie},
      {"empty token by hand", "", "amw_session=" + test_secret, session_ended_for_cookie},
      {"empty token, empty cookie", "", "amw_session=", login_form},
      {"hash of the empty secret", amw::sha256_hex("") + "\r\n", "amw_session=", login_form},
      {"hash without its line end", amw::sha256_hex(test_secret), "amw_session=" + test_secret,
       session_ended_for_cookie},
      {"hash with more behind it", hash_line + "x", "amw_session=" + test_secret,
       session_ended_for_cookie},
  };
  for (const auto& c : cases) {
    dir.write(token_name(), c.token);
    std::map<std::string, std::string> environment;
    if (!c.cookie.empty()) environment["HTTP_COOKIE"] = c.cookie;
    cgi_result result = run("", "192.168.1.20", "", "", environment);
    if (c.output == "list")
      EXPECT_TRUE(is_calls_list(result)) << c.what << "\n" << result.output;
    else
      EXPECT_EQ(result.output, c.output) << c.what;
    // A refused browser leaves the token to the one it belongs to.
    EXPECT_EQ(dir.read(token_name()), c.token) << c.what;
  }
  EXPECT_TRUE(logged("Session of another browser - force login !"));

  // A token that is a link admits nobody, whatever it points to.
  write_file(dir.path() + "elsewhere", hash_line);
  ::unlink(token_path().c_str());
  ASSERT_EQ(::symlink((dir.path() + "elsewhere").c_str(), token_path().c_str()), 0);
  EXPECT_EQ(run_with(test_secret).output, session_ended_for_cookie);
}

TEST_F(SessionTest, EveryBrowserAtOneAddressKeepsItsSession) {
  // Two, eight and nine browsers behind one address: a ninth login ends only the session used
  // least recently, whose browser learns so; the others stay admitted.
  for (int browsers : {2, 8, 9}) {
    for (const std::string& token : tokens()) ::unlink(token_path(token).c_str());
    std::vector<std::string> secrets;
    for (int i = 0; i < browsers; ++i) {
      cgi_result login = post_login();
      ASSERT_TRUE(is_login(login)) << browsers << " " << i;
      secrets.push_back(secret_set_by(login.output));
      age_token(browsers - i, token_name(secrets.back()));  // the first is the least recent
    }
    EXPECT_EQ(tokens().size(), std::min<size_t>(browsers, 8)) << browsers;
    size_t dropped = browsers > 8 ? 1 : 0;
    for (size_t i = 0; i < secrets.size(); ++i) {
      if (i < dropped)
        EXPECT_EQ(run_with(secrets[i]).output, session_ended_for_cookie) << browsers << " " << i;
      else
        EXPECT_TRUE(is_calls_list(run_with(secrets[i]))) << browsers << " " << i;
    }
  }
  // Each token holds its browser's hash and nothing else.
  for (const std::string& token : tokens()) EXPECT_EQ(dir.read(token).size(), 66u) << token;
}

TEST_F(SessionTest, ATokenIsLeastRecentlyUsedByItsLastRequest) {
  std::vector<std::string> secrets;
  for (int i = 0; i < 8; ++i) {
    secrets.push_back(secret_set_by(post_login().output));
    age_token(100 - i, token_name(secrets.back()));
  }
  // The first browser comes back: the second is now the one used least recently.
  EXPECT_TRUE(is_calls_list(run_with(secrets[0])));
  std::string ninth = secret_set_by(post_login().output);
  EXPECT_TRUE(is_calls_list(run_with(secrets[0])));
  EXPECT_EQ(run_with(secrets[1]).output, session_ended_for_cookie);
  EXPECT_TRUE(is_calls_list(run_with(ninth)));
}

// Browsers that came back within one second are told apart by the nanoseconds of their tokens'
// last writes; the name decides only between equal times. The least recent is the token whose
// name sorts last, so neither the name nor the listing's order can pick it by chance.
TEST_F(SessionTest, TheLeastRecentTokenOfOneSecondGoesFirst) {
  std::vector<std::string> secrets;
  for (int i = 0; i < 8; ++i) secrets.push_back(secret_set_by(post_login().output));
  std::vector<std::string> by_name = secrets;
  std::ranges::sort(by_name, {}, [&](const std::string& secret) { return token_name(secret); });
  const std::time_t second = std::time(nullptr) - 5;
  for (size_t i = 0; i < by_name.size(); ++i) {
    // The last by name was used first; the others after it, the first by name last of all.
    long nanoseconds = static_cast<long>((by_name.size() - 1 - i) * 1000);
    timespec times[2] = {{second, nanoseconds}, {second, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, token_path(token_name(by_name[i])).c_str(), times, 0), 0);
  }
  ASSERT_TRUE(is_login(post_login()));
  EXPECT_EQ(run_with(by_name.back()).output, session_ended_for_cookie);
  for (size_t i = 0; i + 1 < by_name.size(); ++i)
    EXPECT_TRUE(is_calls_list(run_with(by_name[i]))) << i;
}

TEST_F(SessionTest, LoginSweepsExpiredTokensAndTheOldForm) {
  write_session(dir, other_secret);
  age_token(700, token_name(other_secret));
  dir.write("192_168_1_20.sem", "");  // the one token an address had before
  // Expired tokens of other addresses go too, at most a hundred at one login.
  for (int i = 0; i < 101; ++i) {
    std::string address = "10.0." + std::to_string(i / 200) + "." + std::to_string(i % 200);
    write_session(dir, test_secret, address);
    age_token(700, token_name(test_secret, address));
  }
  write_session(dir, test_secret, "10.9.9.9");  // fresh: it stays
  dir.write("10_1_1_1.sem", "");                // not a token of this form: it stays
  EXPECT_TRUE(is_login(post_login()));
  EXPECT_EQ(tokens().size(), 1u);
  EXPECT_FALSE(dir.exists("192_168_1_20.sem"));
  size_t foreign = 0;
  for (int i = 0; i < 101; ++i)
    foreign += dir.exists(
        token_name(test_secret, "10.0." + std::to_string(i / 200) + "." + std::to_string(i % 200)));
  EXPECT_EQ(foreign, 1u);
  EXPECT_TRUE(dir.exists(token_name(test_secret, "10.9.9.9")));
  EXPECT_TRUE(dir.exists("10_1_1_1.sem"));
  EXPECT_TRUE(dir.exists("trash/.keep"));
}

TEST_F(SessionTest, ACookieAdmitsOnlyAtItsOwnAddress) {
  write_session(dir, test_secret, "192.168.1.21");
  EXPECT_EQ(run_with(test_secret).output, session_ended_for_cookie);
  EXPECT_TRUE(is_calls_list(run("", "192.168.1.21", "", test_secret)));
  EXPECT_TRUE(tokens().empty());
}

TEST_F(SessionTest, LoginInTheQueryIsRefusedUnchecked) {
  for (const char* query : {"name=owner&password=secret", "name=owner&password=wrong"}) {
    cgi_result result = run(query);
    EXPECT_EQ(result.output, login_form) << query;
    EXPECT_TRUE(tokens().empty()) << query;
  }
  // A query login is neither checked nor counted as a failure.
  for (int i = 0; i < 6; ++i) run("name=owner&password=wrong");
  EXPECT_EQ(logged_count("Login refused: not sent by POST !"), 8);
  EXPECT_FALSE(logged("Check Account Data: name=owner&password="));
  EXPECT_TRUE(is_login(post_login()));
}

TEST_F(SessionTest, LoginLogShowsTheNameButNotThePassword) {
  post_login();
  post_login("wrong");
  EXPECT_EQ(logged_count("Check Account Data: name=owner&password="), 2);
  EXPECT_TRUE(logged("User login !"));
  EXPECT_TRUE(logged("Wrong name or password !"));
  EXPECT_EQ(read_file(dir.path() + "ansamatweb.log").find("secret"), std::string::npos);
  EXPECT_EQ(read_file(dir.path() + "ansamatweb.log").find("wrong"), std::string::npos);
}

TEST_F(SessionTest, FailedLoginsAreThrottledPerAddress) {
  const std::string refused =
      login_form_keeping("Too many failed logins; please try again in 15 minutes.", "owner");
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(post_login("wrong").output, wrong_login) << i;
  // The sixth try is refused without a look at the password, right or wrong.
  EXPECT_EQ(post_login().output, refused);
  EXPECT_EQ(post_login("wrong").output, refused);
  EXPECT_TRUE(tokens().empty());
  EXPECT_EQ(logged_count("Login refused: too many failed logins from 192.168.1.20, no device "
                         "cookie, 15 minutes to wait !"),
            2);
  EXPECT_EQ(logged_count("Wrong name or password !"), 5);
  // Another address is not held up.
  EXPECT_TRUE(is_login(post_login("secret", "192.168.1.21")));

  // An IPv6 client counts by its /64 network.
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(post_login("wrong", "2001:db8:1:2::" + std::to_string(i)).output, wrong_login);
  EXPECT_EQ(post_login("secret", "2001:db8:1:2:ffff::99").output, refused);
  EXPECT_TRUE(is_login(post_login("secret", "2001:db8:1:3::1")));
}

TEST_F(SessionTest, CorrectLoginResetsTheCount) {
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(post_login("wrong").output, wrong_login);
    EXPECT_TRUE(is_login(post_login())) << round;
  }
}

TEST_F(SessionTest, TokenAge) {
  struct {
    const char* what;
    long age;
    bool admitted;
  } cases[] = {
      {"fresh", 0, true},
      {"well inside the timeout", 300, true},
      {"past the timeout", 700, false},
      {"earlier day, same time of day", 86400, false},
      {"earlier day, a little later in the day", 86400 - 60, false},
      {"in the future", -3600, false},
  };
  for (const auto& c : cases) {
    write_session(dir);
    age_token(c.age);
    std::time_t before = std::time(nullptr);
    cgi_result result = run_with(test_secret);
    if (c.admitted) {
      EXPECT_TRUE(is_calls_list(result)) << c.what;
      EXPECT_GE(token_time(), before) << c.what << ": the token is renewed";
      EXPECT_EQ(dir.read(token_name()), amw::sha256_hex(test_secret) + "\r\n") << c.what;
    } else {
      EXPECT_EQ(result.output, session_ended_for_cookie) << c.what;
      EXPECT_TRUE(tokens().empty()) << c.what << ": the old token is removed";
    }
  }
  // A browser without the cookie has no token: it is asked to log in, without a message.
  write_session(dir);
  age_token(700);
  EXPECT_EQ(run("").output, login_form);
  EXPECT_TRUE(logged("Refresh token for ip !"));
  EXPECT_TRUE(logged("Tokentimout - force login again !"));
}

TEST_F(SessionTest, TokenNamesKeepAddressesApart) {
  // Without its dots 192.168.1.120 and 192.168.11.20 would share "19216811120.sem".
  write_session(dir, test_secret, "192.168.1.120");
  EXPECT_EQ(run("", "192.168.11.20", "", test_secret).output, session_ended_for_cookie);
  EXPECT_TRUE(is_calls_list(run("", "192.168.1.120", "", test_secret)));
  EXPECT_TRUE(is_login(post_login("secret", "192.168.11.20")));
  EXPECT_EQ(tokens("192_168_11_20").size(), 1u);
}

TEST_F(SessionTest, FreeAccessByAddress) {
  struct {
    std::string free_access;
    std::string address;
    std::string limited_rules;  // amw_limited.cfg; empty: address rules off
    bool admitted;
  } cases[] = {
      {"10.0.0.1", "10.0.0.1", "", true},
      {"10.0.0.1", "110.0.0.15", "", false},
      {"10.0.0.1", "10.0.0.15", "", false},
      {"10.0.0.", "10.0.0.15", "", true},
      {"10.0.0.", "110.0.0.15", "", false},
      {"fe80::", "fe80::1", "", true},
      {"", "192.168.1.20", "", false},
      {"10.1.", "10.1.2.3", "10.1.2.3|*\r\n", true},
      {"10.1.", "10.1.2.3", "10.1.2.3|Office\r\n", true},
      {"10.1.", "10.1.2.3", "10.1.2.3|\r\n", false},
      {"10.1.", "10.1.2.3", "# nobody\r\n10.1.2.30|*\r\n", false},
  };
  for (const auto& c : cases) {
    std::string rules_line = c.limited_rules.empty() ? "" : "limit_for_ip\r\n";
    write_web_config(dir,
                     base_config + "free_access_for_ip=" + c.free_access + "\r\n" + rules_line);
    dir.write("amw_limited.cfg", c.limited_rules);
    cgi_result result = run("", c.address);
    if (c.admitted)
      EXPECT_TRUE(is_calls_list(result)) << c.free_access << " " << c.address;
    else
      EXPECT_EQ(result.output, login_form) << c.free_access << " " << c.address;
  }
  // Admission by address neither needs nor makes a token, and logs nothing about one.
  EXPECT_TRUE(tokens("10_0_0_1").empty());
  EXPECT_FALSE(logged("Refresh token for ip !"));
}

TEST_F(SessionTest, LogoutPageRemovesTheToken) {
  const std::string page =
      html_page_header +
      crlf_lines({"<!DOCTYPE html>", "<html lang=\"en\">", "<head>",
                  " <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
                  " <title>AnsaMatWeb - Logout</title>",
                  " <link rel=stylesheet type=\"text/css\" href=\"/amw.css\">",
                  " <script language=\"JavaScript\">",
                  "  function change() { parent.location.replace('/index.html') }",
                  "  window.setTimeout(\"change()\",2000);", " </script>", "</head><body>",
                  "<header>", "<B>AnsaMatWeb</B> - v0.5a<BR>", "<hr size=1 noshade>",
                  "</header>"}) +
      crlf_lines(menu_bar({"/cgi-bin/ansamatweb"})) +
      crlf_lines({"<main>", "<p>", "<br><br><center><h1>Thanks for using AnsaMatWeb</h1></center>",
                  "</main>", "</body></html>"});
  // The browser of the session ends it, and only its own: another browser at the address
  // stays logged in.
  write_session(dir);
  write_session(dir, other_secret);
  EXPECT_EQ(run("logout", "192.168.1.20", "", test_secret).output, session_cookie_removal + page);
  EXPECT_EQ(tokens(), std::vector<std::string>{token_name(other_secret)});
  EXPECT_EQ(run_with(test_secret).output, session_ended_for_cookie);  // a cookie kept anyway
  EXPECT_TRUE(is_calls_list(run_with(other_secret)));
  // Another browser, or a link from another site (which carries no cookie), does not: the page
  // is the same, and it does not clear the browser's cookie either. Reproduction: a cross-site
  // link to ?logout cleared the owner's cookie.
  write_session(dir);
  for (const std::string& secret : {std::string(), "0000" + other_secret.substr(4)})
    EXPECT_EQ(run("logout", "192.168.1.20", "", secret).output, page);
  EXPECT_TRUE(is_calls_list(run_with(test_secret)));
  EXPECT_TRUE(logged("Logout forced !"));
}

TEST_F(SessionTest, QueriesThatMatchNoRowGetTheCallsList) {
  for (const char* query :
       {"logout=1", "logout&fbclid=1", "CALLSLOG", "Trashcan", "nothing", "sortin"}) {
    write_session(dir);
    cgi_result result = run_with(test_secret, query);
    EXPECT_TRUE(is_calls_list(result)) << query << "\n" << result.output;
    EXPECT_EQ(result.exit_code, 0) << query;
  }
  EXPECT_TRUE(logged("Refresh token for ip !"));  // the session check still ran
  EXPECT_FALSE(dir.exists("trashcan.sem"));
}

}  // namespace
}  // namespace amw::test

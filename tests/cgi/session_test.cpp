// session_test.cpp: login, session tokens, free access and logout, through ansamatweb.
#include <crypt.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {
namespace {

const std::string base_config =
    "cgi_exe_name_amweb=/cgi-bin/ansamatweb\r\n"
    "amw_user=owner\r\n"
    "amw_password=secret\r\n"
    "session_timeout=600\r\n"
    "logout_link=/index.html\r\n"
    "html_body_line=<body>\r\n";

const std::string login_form =
    "Content-Type: text/html\r\n\r\n" +
    crlf_lines({"<html>", "<head>", " <title>AnsaMatWeb - Security Check</title>", "</head>",
                "<body>", "<B>AnsaMatWeb</B> - v0.5a<BR>", "<hr size=1 noshade>",
                "<p><h1>Authorization required !</h1><br>",
                "<center><b>Please insert your name and password.</b><p>",
                "<form action=\"/cgi-bin/ansamatweb\" method=post>", "<table>",
                " <tr><td> Name: </td><td> <input name=\"name\" size=20 maxlength=60> </td></tr>",
                " <tr><td> Password: </td><td> <input type=password name=\"password\" "
                "maxlength=60 size=20> </td></tr>",
                "</table>", " <p><input type=submit value=\"Ok\">", "</form></center>",
                "</BODY></HTML>"});

bool is_calls_list(const cgi_result& result) {
  return result.output.starts_with("Content-Type: text/html\r\n\r\n<html>\r\n") &&
         result.output.find("<title>AnsaMat-(Web)-Calls-List</title>") != std::string::npos;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { write_web_config(dir, base_config); }

  cgi_result run(const std::string& query, const std::string& address = "192.168.1.20",
                 const std::string& body = "") {
    return run_cgi({.program = "ansamatweb", .query = query, .remote_addr = address,
                    .environment = {{"ANSAMAT", dir.path()}}, .body = body});
  }

  std::string token_path(const std::string& name = "192_168_1_20.sem") const {
    return dir.path() + name;
  }

  // Writes a token whose last write lies the given seconds in the past (negative: future).
  void write_token(long age, const std::string& name = "192_168_1_20.sem") const {
    dir.write(name, "");
    std::time_t when = std::time(nullptr) - age;
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, token_path(name).c_str(), times, 0), 0);
  }

  std::time_t token_time(const std::string& name = "192_168_1_20.sem") const {
    struct stat info;
    return ::stat(token_path(name).c_str(), &info) == 0 ? info.st_mtime : 0;
  }

  std::vector<std::string> messages() const { return logged_messages(dir.path() + "ansamatweb.log"); }

  bool logged(const std::string& message) const {
    for (const std::string& line : messages())
      if (line == message) return true;
    return false;
  }

  temp_dir dir;
};

TEST_F(SessionTest, WithoutTokenEveryRequestGetsTheLoginForm) {
  for (const char* query : {"", "callslog", "trashcan", "sorting=&target=All", "nothing"}) {
    cgi_result result = run(query);
    EXPECT_EQ(result.output, login_form) << query;
    EXPECT_EQ(result.exit_code, 0);
  }
  EXPECT_TRUE(logged("No Token exist - force login !"));
  EXPECT_FALSE(dir.exists("trashcan.sem"));
  EXPECT_FALSE(dir.exists("192_168_1_20.sem"));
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
    std::string query;
    std::string body;  // a posted form instead of the query
    bool admitted;
  } cases[] = {
      {"GET", "", "name=owner&password=secret", "", true},
      {"POST", "", "", "name=owner&password=secret", true},
      {"wrong password", "", "name=owner&password=Secret", "", false},
      {"wrong name", "", "name=other&password=secret", "", false},
      {"second field not password", "", "name=owner&pw=secret", "", false},
      {"password with more after it", "", "name=owner&password=secretX", "", false},
      {"hashed password", "amw_password=" + hash + "\r\n", "name=owner&password=secret", "",
       true},
      {"hashed password, wrong", "amw_password=" + hash + "\r\n",
       "name=owner&password=secreT", "", false},
      {"hash typed as the password", "amw_password=" + hash + "\r\n",
       "name=owner&password=" + hash, "", false},
      {"percent-encoded values", "amw_user=o w&n\r\namw_password=p@ss+1,2\r\n",
       "name=o+w%26n&password=p%40ss%2B1%2C2", "", true},
      {"encoded value not decoded twice", "amw_user=o w&n\r\namw_password=p@ss+1,2\r\n",
       "name=o+w%26n&password=p%2540ss%2B1%2C2", "", false},
      {"empty account", "amw_user=\r\namw_password=\r\n", "name=&password=", "", false},
  };
  for (const auto& c : cases) {
    write_web_config(dir, base_config + c.account);
    ::unlink(token_path().c_str());
    cgi_result result = run(c.query, "192.168.1.20", c.body);
    EXPECT_EQ(result.exit_code, 0) << c.what;
    if (c.admitted) {
      EXPECT_TRUE(is_calls_list(result)) << c.what;
      EXPECT_TRUE(dir.exists("192_168_1_20.sem")) << c.what;
    } else {
      EXPECT_EQ(result.output, login_form) << c.what;
      EXPECT_FALSE(dir.exists("192_168_1_20.sem")) << c.what;
    }
  }
}

TEST_F(SessionTest, LoginLogShowsTheNameButNotThePassword) {
  run("name=owner&password=secret");
  std::vector<std::string> lines = messages();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Check Account Data: name=owner&password="),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "User login !"), lines.end());
  EXPECT_EQ(read_file(dir.path() + "ansamatweb.log").find("secret"), std::string::npos);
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
    write_token(c.age);
    std::time_t before = std::time(nullptr);
    cgi_result result = run("");
    if (c.admitted) {
      EXPECT_TRUE(is_calls_list(result)) << c.what;
      EXPECT_GE(token_time(), before) << c.what << ": the token is renewed";
    } else {
      EXPECT_EQ(result.output, login_form) << c.what;
      EXPECT_FALSE(dir.exists("192_168_1_20.sem")) << c.what << ": the old token is removed";
    }
  }
  EXPECT_TRUE(logged("Refresh token for ip !"));
  EXPECT_TRUE(logged("Tokentimout - force login again !"));
}

TEST_F(SessionTest, TokenNamesKeepAddressesApart) {
  // Without its dots 192.168.1.120 and 192.168.11.20 would share "19216811120.sem".
  write_token(0, "192_168_1_120.sem");
  EXPECT_EQ(run("", "192.168.11.20").output, login_form);
  EXPECT_TRUE(is_calls_list(run("", "192.168.1.120")));
  run("name=owner&password=secret", "192.168.11.20");
  EXPECT_TRUE(dir.exists("192_168_11_20.sem"));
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
    write_web_config(dir, base_config + "free_access_for_ip=" + c.free_access + "\r\n" + rules_line);
    dir.write("amw_limited.cfg", c.limited_rules);
    cgi_result result = run("", c.address);
    if (c.admitted)
      EXPECT_TRUE(is_calls_list(result)) << c.free_access << " " << c.address;
    else
      EXPECT_EQ(result.output, login_form) << c.free_access << " " << c.address;
  }
  // Admission by address neither needs nor makes a token, and logs nothing about one.
  EXPECT_FALSE(dir.exists("10_0_0_1.sem"));
  EXPECT_FALSE(logged("Refresh token for ip !"));
}

TEST_F(SessionTest, LogoutPageRemovesTheToken) {
  const std::string page =
      "Content-Type: text/html\r\n\r\n" +
      crlf_lines({"<html>", "<head>", " <link rel=stylesheet type=\"text/css\" href=\"/amw.css\">",
                  " <script language=\"JavaScript\">",
                  "  function change() { parent.location.replace('/index.html') }",
                  "  window.setTimeout(\"change()\",2000);", " </script>", "</head><body>",
                  "<B>AnsaMatWeb</B> - v0.5a<BR>", "<hr size=1 noshade>",
                  "<table align=center width=100% cellspacing=0 cellpadding=0><tr> ",
                  " <td><a href=\"/cgi-bin/ansamatweb\"><img src=\"/pic/amw_m_calls_list.gif\" "
                  "border=0></a></td> ",
                  " <td><a href=\"\"><img src=\"/pic/amw_m_caller.gif\" border=0></a></td>",
                  " <td><a href=\"\"><img src=\"/pic/amw_m_ports.gif\" border=0></a></td>",
                  " <td><a href=\"\"><img src=\"/pic/amw_m_remote_control.gif\" border=0></a></td>",
                  " <td><a href=\"\"><img src=\"/pic/amw_m_configuration.gif\" border=0></a></td>",
                  " <td><a href=\"/cgi-bin/ansamatweb?logout\"><img src=\"/pic/amw_m_logout.gif\" "
                  "border=0></a></td>",
                  "</tr></table>", "<p>",
                  "<br><br><center><h1>Thanks for using AnsaMatWeb</h1></center>",
                  "</body></html>"});
  write_token(0);
  EXPECT_EQ(run("logout").output, page);
  EXPECT_FALSE(dir.exists("192_168_1_20.sem"));
  // Without a token the page is the same.
  EXPECT_EQ(run("logout").output, page);
  EXPECT_TRUE(logged("Logout forced !"));
}

TEST_F(SessionTest, QueriesThatMatchNoRowGetNothing) {
  for (const char* query : {"logout=1", "CALLSLOG", "Trashcan", "nothing", "sortin"}) {
    write_token(0);
    cgi_result result = run(query);
    EXPECT_EQ(result.output, "") << query;
    EXPECT_EQ(result.exit_code, 0) << query;
  }
  EXPECT_TRUE(dir.exists("192_168_1_20.sem"));  // the session check still ran
  EXPECT_FALSE(dir.exists("trashcan.sem"));
}

}  // namespace
}  // namespace amw::test

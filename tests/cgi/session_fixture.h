// session_fixture.h: the login form, a data directory with an account, and requests of
// browsers at addresses, for the tests of logins and sessions.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {

inline const std::string base_config =
    "cgi_exe_name_amweb=/cgi-bin/ansamatweb\r\n"
    "amw_user=owner\r\n"
    "amw_password=secret\r\n"
    "session_timeout=600\r\n"
    "logout_link=/index.html\r\n"
    "html_body_line=<body>\r\n";

inline const std::vector<std::string> login_form_lines = {
    "<!DOCTYPE html>",
    "<html lang=\"en\">",
    "<head>",
    " <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
    " <title>AnsaMatWeb - Security Check</title>",
    "</head>",
    "<body>",
    "<header>",
    "<B>AnsaMatWeb</B> - v0.5a<BR>",
    "<hr size=1 noshade>",
    "</header>",
    "<main>",
    "<p><h1>Authorization required !</h1><br>",
    "<center><b>Please insert your name and password.</b><p>",
    "<form action=\"/cgi-bin/ansamatweb\" method=post accept-charset=\"utf-8\">",
    "<table>",
    " <tr><td> <label for=\"name\">Name:</label> </td><td> <input id=\"name\" name=\"name\" "
    "size=20 maxlength=60 autocomplete=\"username\" autofocus> </td></tr>",
    " <tr><td> <label for=\"password\">Password:</label> </td><td> <input id=\"password\" "
    "type=password name=\"password\" maxlength=60 size=20 autocomplete=\"current-password\"> "
    "</td></tr>",
    "</table>",
    " <p><input type=submit value=\"Ok\">",
    "</form></center>",
    "</main>",
    "</BODY></HTML>"};

inline const std::string login_form = html_page_header + crlf_lines(login_form_lines);

// The login form with a message above its fields.
inline std::string login_form_saying(const std::string& message) {
  std::vector<std::string> lines = login_form_lines;
  lines.insert(lines.begin() + 14, "<font color=red><b>" + message + "</b></font><p>");
  return html_page_header + crlf_lines(lines);
}

// The login form carrying the way back in these hidden fields, after its table.
inline std::string login_form_back_to(const std::vector<std::string>& hidden_fields,
                                      const std::string& page = login_form) {
  std::string lines;
  for (const std::string& field : hidden_fields) lines += " " + field + "\r\n";
  std::string result = page;
  result.insert(result.find(" <p><input type=submit"), lines);
  return result;
}

// A login form page after a posted login that is refused: the name field keeps the name sent
// (as the page writes it), and the cursor waits in the password field.
inline std::string keeping_name(std::string page, const std::string& shown_name) {
  if (shown_name.empty()) return page;
  const std::string name_end = "autocomplete=\"username\" autofocus>";
  page.replace(page.find(name_end), name_end.size(),
               "autocomplete=\"username\" value=\"" + shown_name + "\">");
  const std::string password_end = "autocomplete=\"current-password\">";
  page.replace(page.find(password_end), password_end.size(),
               "autocomplete=\"current-password\" autofocus>");
  return page;
}

inline std::string login_form_keeping(const std::string& message, const std::string& shown_name) {
  return keeping_name(login_form_saying(message), shown_name);
}

inline std::string wrong_login_keeping(const std::string& shown_name) {
  return login_form_keeping("Wrong name or password.", shown_name);
}

inline const std::string wrong_login = wrong_login_keeping("owner");

// A login form page as it is while ansamatweb.cfg holds no password: the notice that says how
// to set one, just above the form.
inline std::string with_no_password_notice(std::string page) {
  page.insert(page.find("<form action="),
              "<b>No password is set yet: set one on the server, as root, with "
              "ansamatweb-passwd.</b><p>\r\n");
  return page;
}
inline const std::string session_ended =
    login_form_saying("Your session has ended; please log in again.");
// What a browser whose cookie no longer admits it gets: the message, and the cookie removed.
inline const std::string session_ended_for_cookie = session_cookie_removal + session_ended;

inline const std::string other_secret = "fedcba9876543210fedcba9876543210";

inline bool is_calls_list(const cgi_result& result) {
  return result.output.starts_with(html_page_header +
                                   "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n") &&
         result.output.find("<title>AnsaMat-(Web)-Calls-List</title>") != std::string::npos;
}

// A login's answer: the session cookie's line, the device cookie's, then the browser sent
// on to the calls list, so that a reload posts nothing again.
inline bool is_login(const cgi_result& result) {
  std::string secret = secret_set_by(result.output);
  std::string session_line =
      "Set-Cookie: amw_session=" + secret + "; HttpOnly; SameSite=Strict; Path=/\r\n";
  return result.output.starts_with("Status: 303 See Other\r\n" + session_line +
                                   "Set-Cookie: amw_device=") &&
         result.output.find("; Max-Age=31536000; HttpOnly; SameSite=Strict; Path=/\r\n") !=
             std::string::npos &&
         without_cookie_lines(result.output) == see_other("/cgi-bin/ansamatweb");
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { write_web_config(dir, base_config); }

  // A request of the browser holding secret (none when empty); a body is posted.
  cgi_result run(const std::string& query, const std::string& address = "192.168.1.20",
                 const std::string& body = "", const std::string& secret = "",
                 std::map<std::string, std::string> environment = {}) {
    environment["ANSAMAT"] = dir.path();
    if (!secret.empty()) environment.insert(session_cookie(secret));
    return run_cgi({.program = "ansamatweb",
                    .query = query,
                    .remote_addr = address,
                    .environment = environment,
                    .body = body});
  }

  // The posted login form, as the browser sends it.
  cgi_result post_login(const std::string& password = "secret",
                        const std::string& address = "192.168.1.20",
                        std::map<std::string, std::string> environment = {}) {
    return run("", address, "name=owner&password=" + password, "", std::move(environment));
  }

  // A request of the browser holding secret, from the test client.
  cgi_result run_with(const std::string& secret, const std::string& query = "") {
    return run(query, "192.168.1.20", "", secret);
  }

  std::string token_path(const std::string& name = token_name()) const { return dir.path() + name; }

  // Sets the token's last write the given seconds in the past (negative: future).
  void age_token(long age, const std::string& name = token_name()) const {
    std::time_t when = std::time(nullptr) - age;
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, token_path(name).c_str(), times, 0), 0);
  }

  std::time_t token_time(const std::string& name = token_name()) const {
    struct stat info;
    return ::stat(token_path(name).c_str(), &info) == 0 ? info.st_mtime : 0;
  }

  // The names of the address's tokens in the data directory.
  std::vector<std::string> tokens(const std::string& address_name = "192_168_1_20") const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      std::string name = entry.path().filename();
      if (name.starts_with(address_name + ".") && name.ends_with(".sem") &&
          name.size() == address_name.size() + 21)
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> messages() const {
    return logged_messages(dir.path() + "ansamatweb.log");
  }

  bool logged(const std::string& message) const {
    for (const std::string& line : messages())
      if (line == message) return true;
    return false;
  }

  long logged_count(const std::string& message) const {
    std::vector<std::string> lines = messages();
    return std::count(lines.begin(), lines.end(), message);
  }

  temp_dir dir;
};

}  // namespace amw::test

// fixtures.h: small data directories in the answering machine's formats.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cgi/cgi_run.h"

namespace amw::test {

struct index_fields {
  std::string caller = "0301234567";
  std::string date = "07.03.2003";
  std::string time = "09:05:41";
  std::string rec_time = "0";
  std::string target = "Privat";
  std::string number = "0001";  // line 6 is "CALL" + number + ".WAV"
  std::string heard = "0";
  std::string voice = "0";
};

// The header every HTML page of the page programs is sent with, up to its empty line.
inline const std::string html_page_header =
    "Content-Type: text/html\r\n"
    "Cache-Control: no-store\r\n"
    "Content-Security-Policy: frame-ancestors 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: same-origin\r\n"
    "\r\n";

// The header line of a response that makes the browser forget its session cookie.
inline const std::string session_cookie_removal =
    "Set-Cookie: amw_session=; Max-Age=0; HttpOnly; SameSite=Strict; Path=/\r\n";

// A browser's secret in the form a login makes it.
inline const std::string test_secret = "0123456789abcdef0123456789abcdef";

// The name of the token of the browser with this secret at the address (the test client's
// unless another is given).
std::string token_name(const std::string& secret = test_secret,
                       const std::string& address = "192.168.1.20");

// Writes the session token a login of the browser with this secret would write (at the test
// client unless another address is given), and returns what that browser sends along: the
// environment entry of its session cookie.
std::pair<const std::string, std::string> write_session(
    const temp_dir& dir, const std::string& secret = test_secret,
    const std::string& address = "192.168.1.20");

// The environment entry of the session cookie with this secret.
std::pair<const std::string, std::string> session_cookie(const std::string& secret);

// The secret that the response's Set-Cookie line of the session cookie carries; empty when
// it sets none.
std::string secret_set_by(const std::string& output);

// The output without the Set-Cookie lines of its head (a login sets two).
std::string without_cookie_lines(const std::string& output);

// A call number of four digits: 16 as "0016".
std::string number_text(int number);

// The eight CR LF lines of an index file.
std::string index_file(const index_fields& fields);

// The web configuration of the calls list's tests: the test client admitted freely, the
// program's address, a plain body line, then the extra lines.
void write_free_access_config(const temp_dir& dir, const std::string& extra_lines = "");

// Writes CALL<number>.IDX (and a WAV when the call has a recording) into a directory of dir.
void add_call(const temp_dir& dir, const std::string& subdir, const index_fields& fields);

// A data directory whose ansamatweb.cfg sets the data, trashcan and log directories to it
// (trashcan: "trash/"), followed by the extra lines. Run programs with ANSAMAT=dir.path().
void write_web_config(const temp_dir& dir, const std::string& extra_lines = "");

// The sort rules file of a client from before the list had its own choices: the filter's
// four lines, every kind of call and all targets. The list shows it every row, oldest first.
inline const std::string four_line_sort_rules =
    "list_voice_record=1\r\nlist_voice_call=1\r\nlist_data_call=1\r\nlist_target=All\r\n";

// Writes that file for the test client (192.168.1.20) into a directory of dir ("" or "trash/").
void write_four_line_sort_rules(const temp_dir& dir, const std::string& subdir = "");

// The addresses of the menu bar's links, as a test's ansamatweb.cfg sets them (empty where
// it leaves a program's name unset).
struct menu_links {
  std::string amweb, caller, ports, remote, config;
};

// The lines of the full menu bar, with the configuration's default pictures.
std::vector<std::string> menu_bar(const menu_links& links);

// The page of one line told after the configuration is loaded (a warning, a refusal): the
// frame with the body line, banner, menu bar and the heading, the line, the end of the main
// content.
std::string line_page(const std::string& body_line, const std::vector<std::string>& menu,
                      const std::string& heading, const std::string& line);

// Every entry under a directory: files with their bytes, directories marked; the activity
// log and the lock files left out.
std::map<std::string, std::string> snapshot(const std::string& directory);

// The messages one action logged: those from the first that equals first_message on, up to
// the first line of the calls list page that follows most actions ("Display calling list.").
std::vector<std::string> action_messages(const std::string& log_file,
                                         const std::string& first_message);

// What a browser makes of a form field: letters, digits and *-._ as they are, a space as '+',
// every other byte as %XX.
std::string form_encoded(const std::string& text);

}  // namespace amw::test

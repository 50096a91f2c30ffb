// fixtures.cpp: building fixture data directories.
#include "cgi/fixtures.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "auth/digest.h"
#include "auth/session_token.h"

namespace amw::test {

std::string number_text(int number) {
  char text[5];
  std::snprintf(text, sizeof text, "%04d", number);
  return text;
}

// The fields are told apart by position alone, so the order of these eight lines is the format.
// The sixth is built from the number: "0001" gives CALL0001.WAV, even if no such file gets
// written.
std::string index_file(const index_fields& f) {
  return crlf_lines({f.caller, f.date, f.time, f.rec_time, f.target, "CALL" + f.number + ".WAV",
                     f.heard, f.voice});
}

// The subdirectory is put straight before the file name, so it must be empty or end in a slash, as
// "trash/" does.
void add_call(const temp_dir& dir, const std::string& subdir, const index_fields& fields) {
  dir.write(subdir + "CALL" + fields.number + ".IDX", index_file(fields));
  // The length is compared as text: "0" means no recording, while "00" would still get one. The
  // content is only a stub without sound data.
  if (fields.rec_time != "0") dir.write(subdir + "CALL" + fields.number + ".WAV", "RIFF....WAVE");
}

// The .keep file is there to make the trash directory exist. Extra lines come last, so they can
// override the paths above them, and must bring their own line ends.
void write_web_config(const temp_dir& dir, const std::string& extra_lines) {
  dir.write("trash/.keep", "");
  dir.write("ansamatweb.cfg", "amw_log_path=" + dir.path() + "\r\nansamat_path=" + dir.path() +
                                  "\r\ntrashcan_path=" + dir.path() + "trash/\r\n" + extra_lines);
}

void write_free_access_config(const temp_dir& dir, const std::string& extra_lines) {
  write_web_config(dir,
                   "free_access_for_ip=192.168.1.20\r\n"
                   "cgi_exe_name_amweb=/cgi-bin/ansamatweb\r\n"
                   "html_body_line=<body>\r\n" +
                       extra_lines);
}

void write_four_line_sort_rules(const temp_dir& dir, const std::string& subdir) {
  dir.write(subdir + "sortrule.sem.192.168.1.20", four_line_sort_rules);
}

// The name comes from the program's own functions, so fixtures follow its naming rule without
// repeating it.
std::string token_name(const std::string& secret, const std::string& address) {
  return amw::session_token_name("", amw::token_address_name(address), secret);
}

// Only the hash of the secret goes into the file; the secret itself is returned as the cookie. The
// address must match the one the program is run with, since it is part of the file name.
std::pair<const std::string, std::string> write_session(const temp_dir& dir,
                                                        const std::string& secret,
                                                        const std::string& address) {
  dir.write(token_name(secret, address), amw::sha256_hex(secret) + "\r\n");
  return session_cookie(secret);
}

// The pair has the value type of a string map, so it can be placed directly in a run's
// environment.
std::pair<const std::string, std::string> session_cookie(const std::string& secret) {
  return {"HTTP_COOKIE", "amw_session=" + secret};
}

std::string secret_set_by(const std::string& output) {
  const std::string start = "Set-Cookie: amw_session=";
  size_t header_end = output.find("\r\n\r\n");
  size_t at = output.find(start);
  // A match after the blank line belongs to the body and does not count as a cookie.
  if (at == std::string::npos || at > header_end) return "";
  at += start.size();
  // "Set-Cookie: amw_session=abc; Path=/" gives "abc". If neither end mark follows, substr takes
  // the rest of the output.
  return output.substr(at, output.find_first_of(";\r", at) - at);
}

std::string without_cookie_lines(const std::string& output) {
  size_t head_end = output.find("\r\n\r\n");
  if (head_end == std::string::npos) return output;
  std::string result;
  size_t at = 0;
  // The last header line ends two characters after head_end. For "A: 1\r\n\r\nx", head_end is 4,
  // the loop stops at 6, and the blank line and body are then appended untouched.
  while (at < head_end + 2) {
    size_t end = output.find("\r\n", at) + 2;
    // 12 is the length of "Set-Cookie: ", and the comparison is case-sensitive.
    if (output.compare(at, 12, "Set-Cookie: ") != 0) result.append(output, at, end - at);
    at = end;
  }
  return result.append(output, at);
}

std::vector<std::string> menu_bar(const menu_links& links) {
  auto cell = [](const std::string& link, const std::string& picture, const std::string& name) {
    return " <td><a href=\"" + link + "\" title=\"" + name + "\"><img src=\"/pic/amw_m_" + picture +
           ".gif\" alt=\"" + name + "\" border=0></a></td>";
  };
  // Pages are compared character by character, so the odd spaces after the row start and the first
  // cell matter.
  return {"<nav>",
          "<table align=center width=100% cellspacing=0 cellpadding=0><tr> ",
          cell(links.amweb, "calls_list", "Calls List") + " ",
          cell(links.caller, "caller", "Caller Rules"),
          cell(links.ports, "ports", "Ports"),
          cell(links.remote, "remote_control", "Remote Control"),
          cell(links.config, "configuration", "Configuration"),
          cell(links.amweb + "?logout", "logout", "Logout"),
          "</tr></table>",
          "</nav>"};
}

// An empty body line still yields an empty line in the page; it is not left out.
std::string line_page(const std::string& body_line, const std::vector<std::string>& menu,
                      const std::string& heading, const std::string& line) {
  std::vector<std::string> lines = {
      "<!DOCTYPE html>",
      "<html lang=\"en\">",
      "<head>",
      " <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
      " <title>AnsaMatWeb - " + heading + "</title>",
      "</head>",
      body_line,
      "<header>",
      "<B>AnsaMatWeb</B> - v0.5a<BR>",
      "<hr size=1 noshade>",
      "</header>"};
  lines.insert(lines.end(), menu.begin(), menu.end());
  lines.insert(lines.end(), {"<main>", "<h1 class=\"heading\">" + heading + "</h1>", line,
                             "</main>", "</body></html>"});
  return html_page_header + crlf_lines(lines);
}

std::map<std::string, std::string> snapshot(const std::string& directory) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    std::string name = fs::relative(entry.path(), directory).string();
    // The log is skipped only at the top level, lock files at any depth, so logging and locking do
    // not make two snapshots differ.
    if (name == "ansamatweb.log" || name.ends_with(".lock")) continue;
    entries[name] = entry.is_directory() ? "<dir>" : read_file(entry.path().string());
  }
  return entries;
}

// Collects from the first exact match up to, but not including, the next list display or the end
// of the log. The result is empty if the first message was never logged.
std::vector<std::string> action_messages(const std::string& log_file,
                                         const std::string& first_message) {
  std::vector<std::string> all = logged_messages(log_file), found;
  auto message = std::find(all.begin(), all.end(), first_message);
  for (; message != all.end() && *message != "Display calling list."; ++message)
    found.push_back(*message);
  return found;
}

std::string form_encoded(const std::string& text) {
  constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      encoded.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      encoded.push_back('+');
    } else {
      encoded.append({'%', hex[c >> 4], hex[c & 15]});
    }
  }
  return encoded;
}

}  // namespace amw::test

// ruletables_fixture.h: a data directory for the three rule table editors, and the page
// pieces their answers are made of.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "cgi/fixtures.h"

namespace amw::test {

inline const std::string html_header =
    html_page_header + "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n";

// The page settings of the editors' configuration: every program address set.
inline std::string editor_addresses() {
  return "html_body_line=<body bgcolor=#ffffff>\r\n"
         "cgi_exe_name_amweb=/cgi-bin/ansamatweb\r\n"
         "cgi_exe_name_caller=/cgi-bin/amw_caller\r\n"
         "cgi_exe_name_ports=/cgi-bin/amw_ports\r\n"
         "cgi_exe_name_remote=/cgi-bin/amw_remote\r\n"
         "cgi_exe_name_config=/cgi-bin/amw_config\r\n";
}

// The editors' configuration with the test client admitted freely.
inline std::string editor_config_lines() {
  return editor_addresses() + "free_access_for_ip=192.168.1.20\r\n";
}

// A data directory with the editors' configuration and the given files.
class editor_data {
 public:
  explicit editor_data(std::initializer_list<std::pair<const std::string, std::string>> files = {},
                       const std::string& extra_config = "",
                       const std::string& config_lines = editor_config_lines()) {
    write_web_config(dir, config_lines + extra_config);
    for (const auto& [name, content] : files) dir.write(name, content);
    for (const std::string& line : logged_messages(dir.path() + "ansamatweb.cfg"))
      loader_messages_.insert(line.substr(0, 20));
  }

  // Runs one program of the build on this directory, with a fresh activity log; a body is
  // sent as a posted form.
  cgi_result run(const std::string& program, const std::string& query,
                 std::map<std::string, std::string> environment = {},
                 const std::string& remote_addr = "192.168.1.20",
                 const std::string& body = "") const {
    std::remove((dir.path() + "ansamatweb.log").c_str());
    environment["ANSAMAT"] = dir.path();
    return run_cgi({.program = program,
                    .query = query,
                    .remote_addr = remote_addr,
                    .environment = environment,
                    .body = body});
  }

  // What the last run logged beyond the configuration loader's lines.
  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    for (const std::string& message : logged_messages(dir.path() + "ansamatweb.log"))
      if (!loader_messages_.contains(message)) result.push_back(message);
    return result;
  }

  temp_dir dir;

 private:
  std::set<std::string> loader_messages_;
};

inline const std::vector<std::string> editor_menu =
    menu_bar({"/cgi-bin/ansamatweb", "/cgi-bin/amw_caller", "/cgi-bin/amw_ports",
              "/cgi-bin/amw_remote", "/cgi-bin/amw_config"});

// The response header and the frame every editor page opens with, down to the first
// paragraph mark.
// A list page has a heading for screen readers; the caller form and its question have their
// own (heading "").
inline std::string list_heading(const std::string& title) {
  if (title == "Ansamat-(Web)-Ports") return "Ports";
  if (title == "Ansamat-(Web)-Remote-Action") return "Remote Control";
  return "Caller Rules";
}

inline std::string page_start(const std::string& title, const std::string& heading) {
  return html_header +
         crlf_lines({
             "<head>",
             " <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
             " <title>" + title + "</title>",
             "</head>",
             "<body bgcolor=#ffffff>",
             "<header>",
             "<B>AnsaMatWeb</B> - v0.5a<BR>",
             "<hr size=1 noshade>",
             "</header>",
         }) +
         crlf_lines(editor_menu) + "<main>\r\n" +
         (heading.empty() ? "" : "<h1 class=\"heading\">" + heading + "</h1>\r\n") + "<p>\r\n";
}

inline std::string page_start(const std::string& title) {
  return page_start(title, list_heading(title));
}

// The column heads of the caller and port tables.
inline const std::vector<std::string> nine_field_heads = {
    "<br><table class=\"rules\" align=center border=1 cellspacing=0 cellpadding=2 width=90%>",
    "<tr><td></td><td role=columnheader>&nbsp;Number</td><td role=columnheader>&nbsp;Name</td>",
    "    <td role=columnheader align=center><font size=1>Reaction</font></td> "
    "<td role=columnheader align=center><font size=1>Welcome</font></td>",
    "    <td role=columnheader align=center><font size=1>Ringing</font></td> "
    "<td role=columnheader align=center><font size=1>MaxRecTime</font></td>",
    "    <td role=columnheader align=center><font size=1>AnswerDelay</font></td> "
    "<td role=columnheader align=center><font size=1>CallBack</font></td></tr>",
};

inline const std::string page_end = crlf_lines({"</table>", "</main>", "</body></html>"});

// A list page: its top down to the column heads, the rows, the closing lines.
inline std::string list_page(const std::string& top,
                             const std::vector<std::vector<std::string>>& rows) {
  std::string page = top;
  for (const auto& lines : rows) page += crlf_lines(lines);
  return page + page_end;
}

// A row of a nine-field table: its opening line, its cells, "</tr>".
inline std::vector<std::string> nine_field_row(const std::string& start,
                                               const std::vector<std::string>& head,
                                               const std::vector<std::string>& rest) {
  std::vector<std::string> lines = {start};
  lines.insert(lines.end(), head.begin(), head.end());
  lines.insert(lines.end(), rest.begin(), rest.end());
  lines.push_back("</tr>");
  return lines;
}

// The whole answer of a handled toggle failure.
inline std::string warning_answer(const std::string& problem) {
  return line_page("<body bgcolor=#ffffff>", editor_menu, "Warning",
                   "<font color=red size=6>Warning !!! - " + problem + " !!!</font>");
}

// One editor with its table, its companion files and its list page.
struct editor_program {
  std::string program;
  std::string table;
  std::string new_file;
  std::string old_file;
  std::string list_message;
  std::string title;
};

inline const editor_program caller_editor = {"amw_caller",           "ansamat.nam",
                                             "am-nam.new",           "am-nam.old",
                                             "Display caller list.", "Ansamat-(Web)-Caller-List"};
inline const editor_program ports_editor = {"amw_ports",           "ansamat.prt",
                                            "am-prt.new",          "am-prt.old",
                                            "Display ports list.", "Ansamat-(Web)-Ports"};
inline const editor_program remote_editor = {"amw_remote",
                                             "ansamat.act",
                                             "am-act.new",
                                             "am-act.old",
                                             "Display remote control list.",
                                             "Ansamat-(Web)-Remote-Action"};

inline const editor_program all_editors[] = {caller_editor, ports_editor, remote_editor};

// True when the output is the editor's list page, whatever its rows.
inline bool is_list_page(const editor_program& editor, const std::string& output) {
  return output.starts_with(page_start(editor.title)) && output.ends_with(page_end);
}

// True when the output sends the browser on to the editor's list page (after a switch).
inline bool is_redirect_to_list(const editor_program& editor, const std::string& output) {
  return output == see_other("/cgi-bin/" + editor.program);
}

}  // namespace amw::test

// web_config.cpp: the front end's own configuration files, set up for a sample directory.
#include "web_config.h"

#include <array>
#include <string_view>
#include <vector>

#include "output_file.h"

namespace amw::simulate {

namespace {

// The front end reads at most 255 characters of a line: a longer one would be cut.
constexpr std::size_t longest_line = 255;

struct picture {
  std::string_view key;
  std::string_view file;
};

// One icon of deploy/pic for every picture key, served under /pic/.
constexpr std::array<picture, 21> pictures{{
    {"voice_call_pic", "amw_voicecall.svg"},
    {"voice_record_pic", "amw_voicerecord.svg"},
    {"data_call_pic", "amw_datacall.svg"},
    {"caller1_pic", "amw_caller1.svg"},
    {"caller0_pic", "amw_caller0.svg"},
    {"port1_pic", "amw_port1.svg"},
    {"port0_pic", "amw_port0.svg"},
    {"remote1_pic", "amw_remote1.svg"},
    {"remote0_pic", "amw_remote0.svg"},
    {"call_delete_pic", "amw_delete.svg"},
    {"delete_trashcan_pic", "amw_trash.svg"},
    {"trashcan_pic", "amw_trashcan.svg"},
    {"calls_log_pic", "amw_log.svg"},
    {"play_call_pic", "amw_play.svg"},
    {"restore_pic", "amw_restore.svg"},
    {"menu_call_list_pic", "amw_m_calls_list.svg"},
    {"menu_caller_pic", "amw_m_caller.svg"},
    {"menu_ports_pic", "amw_m_ports.svg"},
    {"menu_config_pic", "amw_m_configuration.svg"},
    {"menu_remote_pic", "amw_m_remote_control.svg"},
    {"menu_logout_pic", "amw_m_logout.svg"},
}};

std::vector<std::string> web_config_lines(const web_config_settings& s) {
  const std::string amweb = s.cgi_prefix + "ansamatweb";
  // The log directory comes first, where an owner looks for it.
  std::vector<std::string> lines{
      "amw_log_path=" + s.data_dir,
      "# AnsaMatWeb configuration for the sample data directory " + s.data_dir,
      "# Lines beginning with '#' or a space are comments.",
      "ansamat_path=" + s.data_dir,
      "trashcan_path=" + s.trashcan_dir,
      "amw_calls_log=" + s.calls_log,
      "welcome_wav_path=" + s.welcome_dir,
      "ringing_wav_path=" + s.ringing_dir,
      "cgi_exe_name_amweb=" + amweb,
      "cgi_exe_name_caller=" + s.cgi_prefix + "amw_caller",
      "cgi_exe_name_ports=" + s.cgi_prefix + "amw_ports",
      "cgi_exe_name_remote=" + s.cgi_prefix + "amw_remote",
      "cgi_exe_name_config=" + s.cgi_prefix + "amw_config",
  };
  for (const picture& p : pictures)
    lines.push_back(std::string(p.key) + "=/pic/" + std::string(p.file));
  lines.insert(
      lines.end(),
      {
          "logout_link=" + amweb,
          "html_table_color=#e8eef7",
          // The page head has no place for a stylesheet; a link before the body tag loads it,
          // and the script that plays a recording inside its row of the calls list.
          "html_body_line=<link rel=\"stylesheet\" href=\"/amw.css\"><script src=\"/amw.js\" "
          "defer></script><body class=\"amw\">",
          "session_timeout=900",
          // A sample directory serves demos and load tests: the settings echoed into the log
          // by every request would only grow it.
          "amw_log_settings=no",
      });
  if (s.user.empty()) {
    lines.emplace_back(
        "# No login account given: set amw_user= and amw_password= (a crypt(3) hash).");
  } else {
    lines.push_back("amw_user=" + s.user);
    lines.push_back("amw_password=" + s.password_hash);
  }
  lines.insert(lines.end(),
               {
                   "mp3_encoder=" + s.encoder,
                   "# Address rules of amw_limited.cfg, off until this line loses its '#':",
                   "#limit_for_ip",
               });
  return lines;
}

void write_lines(const std::string& path, const std::vector<std::string>& lines) {
  for (const std::string& line : lines)
    if (line.size() > longest_line)
      throw failure("line too long for the front end (over 255 characters): " + line);
  output_file file(path);
  for (const std::string& line : lines) file.line(line);
  file.close();
}

}  // namespace

std::string write_web_config(const web_config_settings& settings) {
  if (settings.data_dir.find('\\') != std::string::npos ||
      settings.trashcan_dir.find('\\') != std::string::npos)
    throw failure(
        "the front end reads a backslash in a configured path as '/': choose a directory without "
        "one");
  const std::string path = join_path(settings.data_dir, "ansamatweb.cfg");
  write_lines(path, web_config_lines(settings));
  write_lines(join_path(settings.data_dir, "amw_limited.cfg"),
              {
                  "# Client address rules, read while ansamatweb.cfg holds a line limit_for_ip.",
                  "# address|targets: '*' grants every target; other text: the targets whose names "
                  "hold it.",
                  "127.0.0.1|*",
                  "::1|*",
                  "192.168.1.20|Privat",
                  "192.168.1.21|Fax",
              });
  return path;
}

}  // namespace amw::simulate

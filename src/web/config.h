// config.h: the front end's own configuration, ansamatweb.cfg, and the client-address rules.
//
// Every program loads it once at start-up, after the request context and before its
// dispatcher. The file is found through ANSAMAT, ANSAMATWEBCFG, next to the program, in the
// directory above, or in /etc/ansamatweb/. Each non-comment line is logged (its first 20
// characters; the password line only by its key), unless amw_log_settings=no stands in it
// (anywhere: the echo waits for the end of the file). Later lines win.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/activity_log.h"
#include "text/code_page.h"
#include "web/request.h"

namespace amw {

// The key of the password line: the loader logs that line by its key alone, and
// ansamatweb-passwd writes the hash after it.
inline constexpr std::string_view password_key = "amw_password=";

struct web_config {
  std::string ansamat_path;  // the data directory, ending with '/'
  std::string trashcan_path;
  std::string amw_log_path;
  std::string amw_calls_log;
  std::string welcome_wav_path;
  std::string ringing_wav_path;
  std::string cgi_exe_name_amweb;
  std::string cgi_exe_name_caller;
  std::string cgi_exe_name_ports;
  std::string cgi_exe_name_remote;
  std::string cgi_exe_name_config;
  std::string voice_call_pic = "/pic/amw_voicecall.gif";
  std::string voice_record_pic = "/pic/amw_voicerecord.gif";
  std::string data_call_pic = "/pic/amw_datacall.gif";
  std::string caller1_pic = "/pic/amw_caller1.gif";
  std::string caller0_pic = "/pic/amw_caller0.gif";
  std::string port1_pic = "/pic/amw_port1.gif";
  std::string port0_pic = "/pic/amw_port0.gif";
  std::string remote1_pic = "/pic/amw_remote1.gif";
  std::string remote0_pic = "/pic/amw_remote0.gif";
  std::string call_delete_pic = "/pic/amw_delete.gif";
  std::string delete_trashcan_pic = "/pic/amw_trash.gif";
  std::string trashcan_pic = "/pic/amw_trashcan.gif";
  std::string calls_log_pic = "/pic/amw_log.gif";
  std::string play_call_pic = "/pic/amw_play.gif";
  std::string restore_pic = "/pic/amw_restore.gif";  // back from the trashcan
  std::string menu_call_list_pic = "/pic/amw_m_calls_list.gif";
  std::string menu_caller_pic = "/pic/amw_m_caller.gif";
  std::string menu_ports_pic = "/pic/amw_m_ports.gif";
  std::string menu_config_pic = "/pic/amw_m_configuration.gif";
  std::string menu_remote_pic = "/pic/amw_m_remote_control.gif";
  std::string menu_logout_pic = "/pic/amw_m_logout.gif";
  std::string logout_link;
  std::string html_table_color;
  std::string html_body_line;
  std::string session_timeout;
  std::string amw_user;
  std::string amw_password;
  std::string mp3_encoder;
  std::string free_access_for_ip;
  std::string amw_code_page;     // "850" for code page 850; 437 otherwise
  std::string amw_log_settings;  // "no": the loader does not echo the settings into the log
  // Reverse proxies whose X-Forwarded-For names the client, separated by ','.
  std::string trusted_proxy;
  // Where the front end keeps its own state (the device cookies' key, the failed-login
  // counts); when not set, the data directory, in the package's build /var/lib/ansamatweb/.
  std::string amw_state_path;
  // amw_notify's settings, as written (it checks them itself at its start).
  std::string notify_mail_to;
  std::string notify_mail_from;
  std::string notify_kinds;
  std::string notify_attach;
  std::string notify_max_attachment;
  std::string notify_sendmail;
  std::string notify_link;
  std::string notify_command;
  std::string notify_command_timeout;
  std::string notify_no_message;
  // amw_notify's transcription of messages, as written (it checks them itself).
  std::string transcribe_command;
  std::string transcribe_language;
  std::string transcribe_timeout;
  std::string transcribe_model;
  std::string transcribe_download;

  // Computed after loading.
  bool mp3_enabled = false;
  bool trashcan_enabled = false;
  const code_page* machine_code_page = &code_page_437;  // the code page of the machine's files
};

// What this client may see: decided by the address rules when the configuration is loaded,
// and lifted by a login.
struct client_access {
  bool limit_for_ip = false;        // the address rules are in force
  bool limited_access = false;      // the client may see the calls list only
  std::string allowed_target_text;  // the one target it may see, "All", or empty

  // What a logged-in owner may do: everything.
  static client_access full() { return {false, false, "All"}; }
};

// What loading came to: what the client may see, or why the configuration is unusable.
struct loaded_config {
  client_access access;
  // Empty when loaded; else the line of the one-line page the start-up answers, escaped and
  // cut already (a directory's name in it is the front end's own setting, but may be long).
  std::string error;
};

// Finds and reads ansamatweb.cfg into settings, decides who the client is (trusted_proxy=,
// client_address.h) and tells the log, reads amw_limited.cfg when the address rules are on,
// and returns what the client may see. Once the whole file is read, the log is told its
// directory (settings.amw_log_path, else the data directory) and gets each line read, unless
// amw_log_settings=no. A file that cannot be opened, or a missing data directory, is returned
// as the error.
[[nodiscard]] loaded_config load_web_config(web_config& settings, cgi_request& request,
                                            activity_log& log);

// For a program that is not run by the web server (amw_notify): finds and reads ansamatweb.cfg
// as load_web_config does, into fresh settings, without logging its lines and without the
// address rules. Returns the message of the one-line error page when it cannot be used.
[[nodiscard]] std::optional<std::string> read_web_config(web_config& settings);

}  // namespace amw

// web_config.h: the front end's own configuration, ansamatweb.cfg, as typed settings.
//
// Every program reads it once at start-up (config_file.h). Each key has a kind (config_keys.h)
// that reads its value once, when the file is read: a time is std::chrono::seconds, a yes or
// no a bool, a list its items, a command line its words. A value a kind refuses leaves the
// setting at its default and keeps why, by key: only the program that uses the key asks
// (refusal_of), so a wrong notify_ line stops amw_notify and leaves the pages alone.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/command_words.h"
#include "text/code_page.h"

namespace amw {

// The key of the password line: the loader logs that line by its key alone, and
// ansamatweb-passwd writes the hash after it.
inline constexpr std::string_view password_key = "amw_password=";

// A value a key's kind refused: the line the program that uses the key answers with
// ("notify_attach=gif: the forms are mp3, wav and none").
struct key_refusal {
  std::string_view key;  // "notify_attach=", as the key table names it
  std::string line;
};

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
  // A token older than this asks for the login again; 0 when not set or not a number.
  std::chrono::seconds session_timeout{0};
  std::string amw_user;
  std::string amw_password;
  std::string mp3_encoder;  // a shell command; the files' names are put after it
  // An address admitted without login, or the beginning of addresses when it ends with '.'
  // or ':'; compared as written.
  std::string free_access_for_ip;
  std::string amw_code_page;  // "850" for code page 850; 437 otherwise
  // amw_log_settings=no: the loader does not echo the settings into the log.
  bool amw_log_settings = true;
  // Reverse proxies whose X-Forwarded-For names the client, in their canonical form; an
  // item that is no address is left out.
  std::vector<std::string> trusted_proxy;
  // Where the front end keeps its own state (the device cookies' key, the failed-login
  // counts); when not set, the data directory, in the package's build /var/lib/ansamatweb/.
  std::string amw_state_path;
  // amw_notify's settings; the pages read notify_mail_to alone.
  std::vector<std::string> notify_mail_to;  // the items as written, each refused one too
  std::string notify_mail_from;             // empty: amw_notify makes the sender
  std::vector<std::string> notify_kinds{"recordings"};
  std::string notify_attach;  // mp3, wav or none; empty: mp3 with an encoder, else wav
  // 7000 KiB: base64 makes it about 9.8 MB, below Postfix's default message_size_limit
  // (10,240,000 bytes), the smallest limit that is common.
  std::uint64_t notify_max_attachment_kib = 7000;
  std::string notify_sendmail;  // a shell command; empty: "/usr/sbin/sendmail -oi"
  std::string notify_link;
  std::vector<command_word> notify_command;  // no words when not set
  std::chrono::seconds notify_command_timeout{30};
  bool notify_no_message = false;
  // amw_notify's transcription of messages: the command's words (no placeholders) and what
  // it is told.
  std::vector<command_word> transcribe_command;
  std::string transcribe_language = "de";
  std::chrono::seconds transcribe_timeout{120};
  std::string transcribe_model;  // a folder or a hub name; empty: the command's own default
  bool transcribe_download = false;

  // Computed after loading.
  bool mp3_enabled = false;
  bool trashcan_enabled = false;
  const code_page* machine_code_page = &code_page_437;  // the code page of the machine's files

  // The values refused, by key; the last line of a key decides whether it is refused.
  std::vector<key_refusal> refusals;

  // Why the value of the key ("notify_attach=") was refused; nothing when it was accepted
  // or not written.
  [[nodiscard]] std::optional<std::string> refusal_of(std::string_view key) const;
};

}  // namespace amw

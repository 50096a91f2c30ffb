// config.cpp: finding and reading ansamatweb.cfg and amw_limited.cfg.
#include "web/config.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/environment.h"
#include "platform/paths.h"
#include "store/file_helpers.h"
#include "text/html.h"
#include "text/text.h"
#include "web/client_address.h"
#include "web/failure_page.h"

namespace amw {

namespace {

enum class value_kind { text, directory };

constexpr std::string_view data_dir_key = "ansamat_path=";

struct config_key {
  std::string_view key;
  std::string web_config::*field;
  value_kind kind;
};

// The keys in the order they are tested. None is a prefix of another.
constexpr config_key config_keys[] = {
    {data_dir_key, &web_config::ansamat_path, value_kind::directory},
    {"trashcan_path=", &web_config::trashcan_path, value_kind::directory},
    {"amw_log_path=", &web_config::amw_log_path, value_kind::directory},
    {"amw_calls_log=", &web_config::amw_calls_log, value_kind::text},
    {"welcome_wav_path=", &web_config::welcome_wav_path, value_kind::text},
    {"ringing_wav_path=", &web_config::ringing_wav_path, value_kind::text},
    {"cgi_exe_name=", &web_config::cgi_exe_name_amweb, value_kind::text},
    {"cgi_exe_name_amweb=", &web_config::cgi_exe_name_amweb, value_kind::text},
    {"cgi_exe_name_caller=", &web_config::cgi_exe_name_caller, value_kind::text},
    {"cgi_exe_name_ports=", &web_config::cgi_exe_name_ports, value_kind::text},
    {"cgi_exe_name_remote=", &web_config::cgi_exe_name_remote, value_kind::text},
    {"cgi_exe_name_config=", &web_config::cgi_exe_name_config, value_kind::text},
    {"voice_call_pic=", &web_config::voice_call_pic, value_kind::text},
    {"voice_record_pic=", &web_config::voice_record_pic, value_kind::text},
    {"data_call_pic=", &web_config::data_call_pic, value_kind::text},
    {"caller1_pic=", &web_config::caller1_pic, value_kind::text},
    {"caller0_pic=", &web_config::caller0_pic, value_kind::text},
    {"port1_pic=", &web_config::port1_pic, value_kind::text},
    {"port0_pic=", &web_config::port0_pic, value_kind::text},
    {"remote1_pic=", &web_config::remote1_pic, value_kind::text},
    {"remote0_pic=", &web_config::remote0_pic, value_kind::text},
    {"call_delete_pic=", &web_config::call_delete_pic, value_kind::text},
    {"delete_trashcan_pic=", &web_config::delete_trashcan_pic, value_kind::text},
    {"trashcan_pic=", &web_config::trashcan_pic, value_kind::text},
    {"calls_log_pic=", &web_config::calls_log_pic, value_kind::text},
    {"play_call_pic=", &web_config::play_call_pic, value_kind::text},
    {"restore_pic=", &web_config::restore_pic, value_kind::text},
    {"menu_call_list_pic=", &web_config::menu_call_list_pic, value_kind::text},
    {"menu_caller_pic=", &web_config::menu_caller_pic, value_kind::text},
    {"menu_ports_pic=", &web_config::menu_ports_pic, value_kind::text},
    {"menu_config_pic=", &web_config::menu_config_pic, value_kind::text},
    {"menu_remote_pic=", &web_config::menu_remote_pic, value_kind::text},
    {"menu_logout_pic=", &web_config::menu_logout_pic, value_kind::text},
    {"logout_link=", &web_config::logout_link, value_kind::text},
    {"html_table_color=", &web_config::html_table_color, value_kind::text},
    {"html_body_line=", &web_config::html_body_line, value_kind::text},
    {"session_timeout=", &web_config::session_timeout, value_kind::text},
    {"amw_user=", &web_config::amw_user, value_kind::text},
    {password_key, &web_config::amw_password, value_kind::text},
    {"mp3_encoder=", &web_config::mp3_encoder, value_kind::text},
    {"free_access_for_ip=", &web_config::free_access_for_ip, value_kind::text},
    {"amw_code_page=", &web_config::amw_code_page, value_kind::text},
    {"amw_log_settings=", &web_config::amw_log_settings, value_kind::text},
    {"trusted_proxy=", &web_config::trusted_proxy, value_kind::text},
    {"amw_state_path=", &web_config::amw_state_path, value_kind::directory},
    {"notify_mail_to=", &web_config::notify_mail_to, value_kind::text},
    {"notify_mail_from=", &web_config::notify_mail_from, value_kind::text},
    {"notify_kinds=", &web_config::notify_kinds, value_kind::text},
    {"notify_attach=", &web_config::notify_attach, value_kind::text},
    {"notify_max_attachment=", &web_config::notify_max_attachment, value_kind::text},
    {"notify_sendmail=", &web_config::notify_sendmail, value_kind::text},
    {"notify_link=", &web_config::notify_link, value_kind::text},
    {"notify_command=", &web_config::notify_command, value_kind::text},
    {"notify_command_timeout=", &web_config::notify_command_timeout, value_kind::text},
    {"notify_no_message=", &web_config::notify_no_message, value_kind::text},
    {"transcribe_command=", &web_config::transcribe_command, value_kind::text},
    {"transcribe_language=", &web_config::transcribe_language, value_kind::text},
    {"transcribe_timeout=", &web_config::transcribe_timeout, value_kind::text},
    {"transcribe_model=", &web_config::transcribe_model, value_kind::text},
    {"transcribe_download=", &web_config::transcribe_download, value_kind::text},
};

constexpr std::string_view limit_for_ip_key = "limit_for_ip";

// "no" in any case: a value an owner may write as "No".
bool says_no(std::string_view value) {
  return value.size() == 2 && (value[0] | 0x20) == 'n' && (value[1] | 0x20) == 'o';
}

bool is_comment(std::string_view line) {
  return !line.empty() && (line[0] == '#' || line[0] == ' ');
}

// The directory that holds ansamatweb.cfg; may also set the data directory.
std::string find_config_directory(web_config& settings) {
  if (auto data_dir = environment_value("ANSAMAT"); data_dir && !data_dir->empty()) {
    settings.ansamat_path = with_trailing_separator(native_path(*data_dir));
    return settings.ansamat_path;
  }
  if (auto config_dir = environment_value("ANSAMATWEBCFG"); config_dir && !config_dir->empty())
    return with_trailing_separator(native_path(*config_dir));
  std::string own_dir = program_directory();
  if (!own_dir.empty()) {
    own_dir = with_trailing_separator(own_dir);
    if (any_entry_matches(own_dir + "ansamatweb.cfg")) return own_dir;
    std::string above = parent_dir(own_dir);
    if (!above.empty() && any_entry_matches(above + "ansamatweb.cfg")) return above;
  }
  return std::string(last_resort_config_dir);
}

// An empty directory value counts as absent: it is not the root. The data directory then
// comes from ANSAMAT (or is unknown), the trashcan is disabled, the log directory becomes
// the data directory once loading is done.
std::string absent_directory_value(const config_key& entry, const std::string& environment_dir) {
  return entry.field == &web_config::ansamat_path ? environment_dir : std::string();
}

void read_config_line(web_config& settings, std::string_view line,
                      const std::string& environment_dir) {
  // Each key ends with its only '=' and none is a prefix of another, so a line begins with a
  // key exactly when its text up to the first '=' is the key: one comparison of lengths
  // rules out most keys.
  std::string_view name = line.substr(0, line.find('=') + 1);
  for (const config_key& entry : config_keys) {
    if (name != entry.key) continue;
    std::string_view value = line.substr(entry.key.size());
    if (entry.kind == value_kind::directory && value.empty())
      settings.*entry.field = absent_directory_value(entry, environment_dir);
    else if (entry.kind == value_kind::directory)
      settings.*entry.field = with_trailing_separator(native_path(value));
    else
      (settings.*entry.field).assign(value);  // into the default's room, without a new string
    break;
  }
}

// The address rules of amw_limited.cfg for this client: the first line for its address.
loaded_config read_address_rules(const std::string& config_dir, const cgi_request& request) {
  loaded_config loaded{{.limit_for_ip = true, .limited_access = true, .allowed_target_text = {}},
                       {}};
  client_access& access = loaded.access;
  line_reader rules(config_dir + "amw_limited.cfg");
  if (!rules.is_open()) return {{}, "amw_limited.cfg not found"};
  std::string line;
  while (rules.next_line(line)) {
    if (is_comment(line)) continue;
    size_t bar = line.find('|');
    std::string_view rule_address =
        bar == std::string::npos ? std::string_view() : std::string_view(line).substr(0, bar);
    // A client that a trusted proxy did not name has no address of its own to match.
    if (!request.client_identified || rule_address != request.remote_addr) continue;
    std::string_view targets = std::string_view(line).substr(bar + 1);
    if (!targets.empty() && targets[0] == '*') {
      access.limited_access = false;
      access.allowed_target_text = "All";
    } else {
      access.allowed_target_text = std::string(targets);
    }
    break;
  }
  return loaded;
}

}  // namespace

namespace {

constexpr std::string_view no_config_file = "ansamatweb.cfg not found";

struct config_read {
  std::string config_dir;
  bool limit_for_ip = false;
  bool data_dir_from_file = false;  // ansamat_path= named it, not the ANSAMAT variable
};

// Where the data directory was to come from, as the administrator finds it.
std::string data_directory_key(const config_read& found) {
  return found.data_dir_from_file
             ? std::string(data_dir_key) + " in " + found.config_dir + "ansamatweb.cfg"
             : std::string("the ANSAMAT variable");
}

// Why no data directory can be used: none named at all, or the one named is not there. Every
// file of the front end is in it, so nothing is touched without it.
std::string no_data_directory(const config_read& found) {
  return answer_line_text("No data directory: set " + std::string(data_dir_key) + " in " +
                          found.config_dir + "ansamatweb.cfg or the ANSAMAT variable");
}

std::optional<std::string> missing_data_directory(const std::string& directory,
                                                  const config_read& found) {
  struct stat info;
  int error = stat(directory.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (error == 0) return std::nullopt;
  return answer_line_text("No data directory " + directory + " (" + data_directory_key(found) +
                          "): " + std::strerror(error));
}

// Reads ansamatweb.cfg into settings and, when echoes is given, the log line of each line read
// into it (one a line, each ended by '\n', which no line holds). False when it cannot be
// opened.
bool read_config_file(web_config& settings, std::string* echoes, config_read& found) {
  found.config_dir = find_config_directory(settings);
  const std::string environment_dir = settings.ansamat_path;

  line_reader file(found.config_dir + "ansamatweb.cfg");
  if (!file.is_open()) return false;
  std::string line;
  while (file.next_line(line)) {
    // Empty lines name no key; they are not worth a log line either.
    if (line.empty() || is_comment(line)) continue;
    read_config_line(settings, line, environment_dir);
    // An empty value gives the data directory back to ANSAMAT (absent_directory_value).
    if (line.starts_with(data_dir_key))
      found.data_dir_from_file = line.size() > data_dir_key.size();
    // Any line that begins with the word switches the rules on, whatever follows it.
    if (line.starts_with(limit_for_ip_key)) found.limit_for_ip = true;
    if (!echoes) continue;
    echoes->append(line.starts_with(password_key) ? password_key
                                                  : std::string_view(line).substr(0, 20));
    echoes->push_back('\n');
  }
  return true;
}

void log_echoes(activity_log& log, std::string_view echoes) {
  for (size_t start = 0, end; start < echoes.size(); start = end + 1) {
    end = echoes.find('\n', start);
    log.write(echoes.substr(start, end - start));
  }
}

// The state directory when the configuration names none: the package's (a configuration
// kept from 1.0.0 names none), a checkout's data directory otherwise.
#ifdef AMW_DEFAULT_STATE_PATH
constexpr std::string_view default_state_path = AMW_DEFAULT_STATE_PATH;
#else
constexpr std::string_view default_state_path;
#endif

// The values computed from the lines read.
void compute_settings(web_config& settings) {
  settings.mp3_enabled = !settings.mp3_encoder.empty();
  if (settings.amw_log_path.empty()) settings.amw_log_path = settings.ansamat_path;
  if (settings.amw_state_path.empty())
    settings.amw_state_path =
        default_state_path.empty() ? settings.ansamat_path : std::string(default_state_path);
  settings.trashcan_enabled = !settings.trashcan_path.empty();
  settings.machine_code_page = &code_page_named(settings.amw_code_page);
}

}  // namespace

loaded_config load_web_config(web_config& settings, cgi_request& request, activity_log& log) {
  config_read found;
  // The lines that echo the settings wait for the end of the file: amw_log_settings= may
  // stand anywhere in it, and the log directory is known only then.
  std::string echoes;
  if (!read_config_file(settings, &echoes, found)) {
    // ANSAMAT names where the file is looked for: a directory that is not there is the fault.
    std::optional<std::string> missing;
    if (!settings.ansamat_path.empty())
      missing = missing_data_directory(settings.ansamat_path, found);
    return {{}, missing.value_or(std::string(no_config_file))};
  }
  // Who the client is, known only now that trusted_proxy= is read: the log names it in every
  // line of the request, the settings echo below included.
  decide_client_address(request, settings.trusted_proxy);
  log.set_client_address(request.remote_addr);

  // Every file name would be relative to wherever the web server started us, the log's too.
  if (!settings.ansamat_path.empty()) {
    if (settings.amw_log_path.empty()) settings.amw_log_path = settings.ansamat_path;
    log.set_directory(settings.amw_log_path);
  }
  if (!says_no(settings.amw_log_settings)) log_echoes(log, echoes);
  if (settings.ansamat_path.empty()) return {{}, no_data_directory(found)};
  if (std::optional<std::string> missing = missing_data_directory(settings.ansamat_path, found))
    return {{}, std::move(*missing)};
  loaded_config loaded;
  if (found.limit_for_ip) loaded = read_address_rules(found.config_dir, request);
  if (!loaded.error.empty()) return loaded;
  compute_settings(settings);
  return loaded;
}

std::optional<std::string> read_web_config(web_config& settings) {
  settings = web_config{};
  config_read found;
  if (!read_config_file(settings, nullptr, found)) return std::string(no_config_file);
  if (settings.ansamat_path.empty()) return no_data_directory(found);
  compute_settings(settings);
  return std::nullopt;
}

}  // namespace amw

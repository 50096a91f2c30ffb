// config_file.cpp: finding and reading ansamatweb.cfg.
#include "config/config_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "config/config_keys.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "store/file_helpers.h"
#include "text/html.h"
#include "text/text.h"

namespace amw {

namespace {

constexpr std::string_view limit_for_ip_key = "limit_for_ip";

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

// Where the data directory was to come from, as the administrator finds it.
std::string data_directory_key(const config_file_read& found) {
  return found.data_dir_from_file
             ? std::string(data_dir_key) + " in " + found.config_dir + "ansamatweb.cfg"
             : std::string("the ANSAMAT variable");
}

// The state directory when the configuration names none: the package's (a configuration
// kept from 1.0.0 names none), a checkout's data directory otherwise.
#ifdef AMW_DEFAULT_STATE_PATH
constexpr std::string_view default_state_path = AMW_DEFAULT_STATE_PATH;
#else
constexpr std::string_view default_state_path;
#endif

}  // namespace

bool is_comment_line(std::string_view line) {
  return !line.empty() && (line[0] == '#' || line[0] == ' ');
}

bool read_config_file(web_config& settings, config_file_read& found, settings_lines echo) {
  found.config_dir = find_config_directory(settings);
  const std::string environment_dir = settings.ansamat_path;

  line_reader file(found.config_dir + "ansamatweb.cfg");
  if (!file.is_open()) return false;
  std::string line;
  while (file.next_line(line)) {
    // Empty lines name no key; they are not worth a log line either.
    if (line.empty() || is_comment_line(line)) continue;
    read_config_line(settings, line, environment_dir);
    // An empty value gives the data directory back to ANSAMAT.
    if (line.starts_with(data_dir_key))
      found.data_dir_from_file = line.size() > data_dir_key.size();
    // Any line that begins with the word switches the rules on, whatever follows it.
    if (line.starts_with(limit_for_ip_key)) found.limit_for_ip = true;
    if (echo == settings_lines::not_echoed) continue;
    found.echoes.append(line.starts_with(password_key) ? password_key
                                                       : std::string_view(line).substr(0, 20));
    found.echoes.push_back('\n');
  }
  return true;
}

// Every file of the front end is in the data directory, so nothing is touched without it.
std::string no_data_directory(const config_file_read& found) {
  return answer_line_text("No data directory: set " + std::string(data_dir_key) + " in " +
                          found.config_dir + "ansamatweb.cfg or the ANSAMAT variable");
}

std::optional<std::string> missing_data_directory(const std::string& directory,
                                                  const config_file_read& found) {
  struct stat info;
  int error = stat(directory.c_str(), &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (error == 0) return std::nullopt;
  return answer_line_text("No data directory " + directory + " (" + data_directory_key(found) +
                          "): " + std::strerror(error));
}

void compute_settings(web_config& settings) {
  settings.mp3_enabled = !settings.mp3_encoder.empty();
  if (settings.amw_log_path.empty()) settings.amw_log_path = settings.ansamat_path;
  if (settings.amw_state_path.empty())
    settings.amw_state_path =
        default_state_path.empty() ? settings.ansamat_path : std::string(default_state_path);
  settings.trashcan_enabled = !settings.trashcan_path.empty();
  settings.machine_code_page = &code_page_named(settings.amw_code_page);
}

std::optional<std::string> read_web_config(web_config& settings) {
  settings = web_config{};
  config_file_read found;
  if (!read_config_file(settings, found, settings_lines::not_echoed))
    return std::string(no_config_file);
  if (settings.ansamat_path.empty()) return no_data_directory(found);
  compute_settings(settings);
  return std::nullopt;
}

}  // namespace amw

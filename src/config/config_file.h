// config_file.h: finding ansamatweb.cfg and reading it into the settings.
//
// The file is found through ANSAMAT, ANSAMATWEBCFG, next to the program, in the directory
// above, or in /etc/ansamatweb/. Each non-comment line is read by its key (config_keys.h);
// later lines win. For the activity log each line is echoed by its first 20 characters (the
// password line only by its key); the echo waits for the end of the file, where
// amw_log_settings=no may stand and the log's directory is known. Nothing here knows a
// request: the web layer decides from what was read who the client is and what it may see.
//
// Failures here: a file that cannot be opened or a data directory that cannot be used is
// returned as the text of the one-line answer, escaped and cut already (a directory's name
// in it is the front end's own setting, but may be long).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/web_config.h"

namespace amw {

inline constexpr std::string_view no_config_file = "ansamatweb.cfg not found";

// What reading the file found beside the settings.
struct config_file_read {
  std::string config_dir;  // where ansamatweb.cfg was looked for, ending with '/'
  // A line that begins with limit_for_ip, whatever follows it: amw_limited.cfg is in force.
  bool limit_for_ip = false;
  bool data_dir_from_file = false;  // ansamat_path= named it, not the ANSAMAT variable
  // The settings lines for the activity log, each ended by '\n' (which no line holds).
  std::string echoes;
};

enum class settings_lines { echoed, not_echoed };

// A comment line of the front end's files: it begins with '#' or a space.
[[nodiscard]] bool is_comment_line(std::string_view line);

// Finds and reads ansamatweb.cfg into settings. False when it cannot be opened; the data
// directory that ANSAMAT names is in settings all the same.
[[nodiscard]] bool read_config_file(web_config& settings, config_file_read& found,
                                    settings_lines echo);

// Why no data directory can be used: none named at all, or the one named is not there.
[[nodiscard]] std::string no_data_directory(const config_file_read& found);
[[nodiscard]] std::optional<std::string> missing_data_directory(const std::string& directory,
                                                                const config_file_read& found);

// The settings computed from the lines read: the log's and the state's directories when not
// set, whether MP3 and the trashcan are on, the machine's code page.
void compute_settings(web_config& settings);

// For a program that is not run by the web server (amw_notify): finds and reads ansamatweb.cfg
// into fresh settings, without the settings lines. Returns the message of the one-line answer
// when it cannot be used.
[[nodiscard]] std::optional<std::string> read_web_config(web_config& settings);

}  // namespace amw

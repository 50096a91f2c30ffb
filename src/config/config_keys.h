// config_keys.h: the keys of ansamatweb.cfg, each with the setting it fills and the kind of
// value it holds (value_kinds.h), read and checked once as the file is read.
//
// A key is the text of a line up to its first '=', that included ("session_timeout="); a line
// of no key is passed over. A later line of a key wins, and decides alone whether the key's
// value is refused. Text is kept as written. A directory ends with '/', backslashes read as
// slashes; an empty one is none (the data directory then comes from ANSAMAT). Any other kind
// reads an empty value as not set: the setting keeps its default. A refused value leaves the
// default too, and web_config::refusal_of tells why.
#pragma once

#include <string>
#include <string_view>

#include "config/web_config.h"

namespace amw {

// The key of the data directory's line.
inline constexpr std::string_view data_dir_key = "ansamat_path=";

// Reads one line of the file into the settings. environment_dir is the data directory that
// ANSAMAT named, or empty.
void read_config_line(web_config& settings, std::string_view line,
                      const std::string& environment_dir);

}  // namespace amw

// config_file.h: the answering machine's configuration file and its two companions.
#pragma once

#include <string>
#include <string_view>

#include "config/web_config.h"

namespace amw {

// The file the answering machine reads its options from, in the data directory.
inline std::string ansamat_cfg_name(const web_config& settings) {
  return settings.ansamat_path + "ansamat.cfg";
}
// The updated configuration, written completely before it replaces the file.
inline std::string ansamat_cfg_new_name(const web_config& settings) {
  return settings.ansamat_path + "amcfg.new";
}
// The configuration as it was before the latest update: one step of history.
inline std::string ansamat_cfg_old_name(const web_config& settings) {
  return settings.ansamat_path + "am-cfg.old";
}

// The problem told when the file cannot be read, by the page and by the update alike.
inline constexpr std::string_view cannot_open_ansamat_cfg = "Cant open ansamat.cfg";

}  // namespace amw

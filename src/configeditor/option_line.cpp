// option_line.cpp: telling option lines from the rest of ansamat.cfg.
#include "configeditor/option_line.h"

namespace amw {

std::optional<option_line> parse_option_line(std::string_view line) {
  if (line.starts_with('#') || line.find('_') == std::string_view::npos) return std::nullopt;
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return option_line{line.substr(0, equals), line.substr(equals + 1)};
}

}  // namespace amw

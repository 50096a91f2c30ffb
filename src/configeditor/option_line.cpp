// option_line.cpp: telling option lines from the rest of ansamat.cfg.
#include "configeditor/option_line.h"

#include "text/text.h"

namespace amw {

std::optional<option_line> parse_option_line(std::string_view line) {
  if (line.starts_with('#') || line.find('_') == std::string_view::npos) return std::nullopt;
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return option_line{line.substr(0, equals), line.substr(equals + 1)};
}

bool option_rows::names_the_option(std::string_view line) {
  std::optional<option_line> option = parse_option_line(cut_text(line));
  if (!option) return false;
  if (found_ == 0) ++rows_;
  if (option->name != name_) return false;
  if (found_ == 0) {
    found_ = passed_.count + rows_;
    passed_.counting = false;  // the rows after it are not wanted
  }
  return true;
}

}  // namespace amw

// option_line.h: which lines of ansamat.cfg are options, and their names and values.
//
// An option line contains a '_' and a '=' anywhere and does not begin with '#'. Its name is
// the text before the first '=' (leading spaces included; the '_' may stand in the value
// only), its value everything after it, further '=' included. Every other line (comments,
// empty lines, lines without '_' or '=') is no option: it is never shown and an update
// copies it unchanged.
#pragma once

#include <optional>
#include <string_view>

namespace amw {

struct option_line {
  std::string_view name;
  std::string_view value;
};

// The option a line holds, or nothing when the line is no option line. The views point
// into the line.
[[nodiscard]] std::optional<option_line> parse_option_line(std::string_view line);

}  // namespace amw

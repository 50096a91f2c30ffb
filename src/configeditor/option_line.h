// option_line.h: which lines of ansamat.cfg are options, and their names and values.
//
// An option line contains a '_' and a '=' anywhere and does not begin with '#'. Its name is
// the text before the first '=' (leading spaces included; the '_' may stand in the value
// only), its value everything after it, further '=' included. Every other line (comments,
// empty lines, lines without '_' or '=') is no option: it is never shown and an update
// copies it unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/plain_lines.h"

namespace amw {

struct option_line {
  std::string_view name;
  std::string_view value;
};

// The option a line holds, or nothing when the line is no option line. The views point
// into the line.
[[nodiscard]] std::optional<option_line> parse_option_line(std::string_view line);

// The option rows of ansamat.cfg up to the first line of one name, numbered as the options
// page numbers them, for a read by line_reader::read_stretches with prefix() and tally(): the
// lines that cannot be the option are counted by the search that passes them, never parsed
// line by line.
class option_rows {
 public:
  explicit option_rows(std::string_view name) : name_(name), prefix_(std::string(name) + "=") {}

  // Every line of the name begins with it.
  std::string_view prefix() const { return prefix_; }
  // The count of the option lines the search passes.
  marked_lines* tally() { return &passed_; }
  // Counts the line (whole, without its end) and tells whether it is an option line of the
  // name.
  bool names_the_option(std::string_view line);
  // The row of the first line of the name, 0 while none was seen.
  int found() const { return found_; }

 private:
  std::string_view name_;
  std::string prefix_;
  marked_lines passed_{'_', '=', '#'};
  int rows_ = 0;  // the option lines handed on one by one
  int found_ = 0;
};

}  // namespace amw

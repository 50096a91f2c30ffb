// option_line.cpp: telling option lines from the rest of ansamat.cfg.
#include "configeditor/option_line.h"

#include <bit>

#include "text/byte_blocks.h"
#include "text/text.h"

namespace amw {

std::optional<option_line> parse_option_line(std::string_view line) {
  if (line.starts_with('#') || line.find('_') == std::string_view::npos) return std::nullopt;
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return option_line{line.substr(0, equals), line.substr(equals + 1)};
}

// A line of the stretch is an option line when it does not begin with '#' and its first 255
// characters hold a '_' and a '=': the lanes of its LF, '_' and '=' tell that of most lines,
// and only a longer line is parsed.
void option_rows::pass(std::string_view stretch) {
  if (found_ != 0) return;
  const auto* start = reinterpret_cast<const unsigned char*>(stretch.data());
  const auto* end = start + stretch.size();
  const unsigned char* line = start;
  bool underscore = false, equals = false;
  for (const unsigned char* at = start; at < end; at += byte_block_size) {
    byte_block block = load_block(at, end);
    unsigned ends = lane_bits(block == '\n');
    unsigned underscores = lane_bits(block == '_');
    unsigned equal_signs = lane_bits(block == '=');
    while (ends != 0) {
      const unsigned upto = ends ^ (ends - 1);  // the lanes up to the first LF
      const unsigned char* line_end = at + std::countr_zero(ends);
      const size_t length = static_cast<size_t>(line_end - line) - 1;  // without CR LF
      if (length > max_text_length) {
        std::string_view text(reinterpret_cast<const char*>(line), length);
        if (parse_option_line(cut_text(text))) ++rows_;
      } else if (underscore | ((underscores & upto) != 0)) {
        if ((equals | ((equal_signs & upto) != 0)) && *line != '#') ++rows_;
      }
      line = line_end + 1;
      ends &= ~upto;
      underscores &= ~upto;
      equal_signs &= ~upto;
      underscore = equals = false;
    }
    underscore |= underscores != 0;
    equals |= equal_signs != 0;
  }
}

bool option_rows::names_the_option(std::string_view line) {
  std::optional<option_line> option = parse_option_line(cut_text(line));
  if (!option) return false;
  if (found_ == 0) ++rows_;
  if (option->name != name_) return false;
  if (found_ == 0) found_ = rows_;
  return true;
}

}  // namespace amw

// command_words.h: a configured command line (notify_command=), split into words once.
//
// No shell reads it: the line is split at spaces, a "..." group keeps its spaces in one word
// (the quotes themselves are dropped), and nothing else is expanded. A %-placeholder stands
// for a value the program that runs it puts there (%c caller, %n number, %d date, %t time, %s
// subject, %l link; %% is a '%') and only inside a word after fixed text ("--body=%c"): a
// value can then never be a word of its own, and a caller's name beginning with '-' never an
// option. The program's word holds none.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace amw {

// Fixed text, or the placeholder letter whose value goes there.
struct command_piece {
  std::string text;
  char placeholder = 0;  // 'c', 'n', 'd', 't', 's' or 'l'; 0 for fixed text
  bool operator==(const command_piece& other) const = default;
};
using command_word = std::vector<command_piece>;

// The words of the line, or why it is wrong. A line of spaces alone has no words.
[[nodiscard]] std::variant<std::vector<command_word>, std::string> split_command_line(
    std::string_view line);

}  // namespace amw

// command_line.h: the values of a call put into the words of notify_command=.
//
// The line is split once when the configuration is read (config/command_words.h); each call
// fills its placeholders with its own values here.
#pragma once

#include <string>
#include <vector>

#include "config/command_words.h"

namespace amw {

// The value a placeholder letter stands for, each control byte in it made a space.
struct placeholder_values {
  std::string caller, number, date, time, subject, link;
};

// The words with the values in place of their placeholders.
[[nodiscard]] std::vector<std::string> command_words(const std::vector<command_word>& words,
                                                     const placeholder_values& values);

}  // namespace amw

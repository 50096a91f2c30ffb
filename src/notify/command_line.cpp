// command_line.cpp: the values of a call put into the words of notify_command=.
#include "notify/command_line.h"

namespace amw {

namespace {

// Turns the parsed words of the command into the argument list for one call: the pieces of a word,
// fixed text or a placeholder's cleaned value, are joined into exactly one argument.
std::string without_control_bytes(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return text;
}

const std::string& value_of(const placeholder_values& values, char letter) {
  switch (letter) {
    case 'c':
      return values.caller;
    case 'n':
      return values.number;
    case 'd':
      return values.date;
    case 't':
      return values.time;
    case 's':
      return values.subject;
    default:
      return values.link;
  }
}

}  // namespace

std::vector<std::string> command_words(const std::vector<command_word>& words,
                                       const placeholder_values& values) {
  std::vector<std::string> out;
  for (const command_word& word : words) {
    std::string text;
    // A value is never split again, so "Anna Müller" stays within its argument, and a word whose
    // values are all empty still yields an empty argument.
    for (const command_piece& piece : word)
      text.append(piece.placeholder == 0
                      ? piece.text
                      : without_control_bytes(value_of(values, piece.placeholder)));
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace amw

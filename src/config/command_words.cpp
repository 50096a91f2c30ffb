// command_words.cpp: the words of a configured command line.
#include "config/command_words.h"

#include <optional>

namespace amw {

namespace {

constexpr std::string_view placeholder_letters = "cndtsl";

// Extends the last piece while it is fixed text and starts a new one only after a placeholder, so
// two text pieces never stand side by side. A word without placeholders thus has at most one
// piece, which the test of the program's word relies on.
void add_text(command_word& word, char c) {
  if (word.empty() || word.back().placeholder != 0) word.push_back({});
  word.back().text.push_back(c);
}

}  // namespace

std::variant<std::vector<command_word>, std::string> split_command_line(std::string_view line) {
  std::vector<command_word> words;
  command_word word;
  bool in_word = false, quoted = false;
  auto end_word = [&]() -> std::optional<std::string> {
    if (!in_word) return std::nullopt;
    // Quotes add no piece of their own, so ""%c still begins with its placeholder and is refused
    // here.
    if (!word.empty() && word.front().placeholder != 0)
      return "a placeholder stands only after fixed text in its word (--body=%c), never at "
             "its start";
    if (words.empty() && word.size() > 1)
      return std::string("the program's word holds no placeholder");
    words.push_back(std::move(word));
    word.clear();
    in_word = false;
    return std::nullopt;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      // Set by the quote itself, so that "" gives a word without pieces instead of vanishing.
      in_word = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (auto wrong = end_word()) return *wrong;
    } else if (c == '%') {
      const char next = i + 1 < line.size() ? line[i + 1] : '\0';
      in_word = true;
      // Skips the letter too, so that it is not read again as text.
      ++i;
      if (next == '%')
        add_text(word, '%');
      else if (next != '\0' && placeholder_letters.find(next) != std::string_view::npos)
        word.push_back({"", next});
      else
        return next == '\0' ? std::string("a '%' ends the line: write %% for a '%'")
                            : std::string("%").append(1, next).append(
                                  " is no placeholder (%c %n %d %t %s %l, %% for a '%')");
    } else {
      add_text(word, c);
      in_word = true;
    }
  }
  if (quoted) return std::string("a \" is not closed");
  // The last word has no space behind it to end it, so it gets its checks here.
  if (auto wrong = end_word()) return *wrong;
  return words;
}

}  // namespace amw

// value_kinds.cpp: reading each kind of value of ansamatweb.cfg.
#include "config/value_kinds.h"

#include <algorithm>

#include "config/ip_address.h"
#include "platform/ascii.h"
#include "text/text.h"

namespace amw {

namespace {

// whole_number compares with this after each digit, so the value it multiplies next is at most
// 2147483647: times 16 plus 15 that is 34359738367, which a 64-bit long holds.
constexpr long most_whole_number = 0x7fffffffL;

// Gives -1 for a character that is no digit of the base, which ends whole_number's reading: 'b' is
// 11 in base 16 and -1 in base 10.
int digit_value(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The ranges are written out so that the answer does not depend on the locale.
bool is_domain_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

// Both bounds are inclusive. Text that is no number and a number out of range give the same
// nothing, so a caller has one refusal for both.
std::optional<long> number_in_range(std::string_view text, long least, long most) {
  std::optional<long> number = whole_number(text);
  if (!number || *number < least || *number > most) return std::nullopt;
  return number;
}

std::string range_text(std::string_view what, long least, long most) {
  return std::string(what)
      .append(" from ")
      .append(std::to_string(least))
      .append(" to ")
      .append(std::to_string(most));
}

// Compares exactly, case included: "MP3" does not match "mp3", whereas read_boolean ignores case.
bool is_one_of(std::string_view word, const choices& allowed) {
  return std::find(allowed.words.begin(), allowed.words.end(), word) != allowed.words.end();
}

// "the forms are mp3, wav and none"
refused not_a_choice(const choices& allowed) {
  std::string why = std::string("the ").append(allowed.noun).append(" are ");
  for (size_t i = 0; i < allowed.words.size(); ++i) {
    // Of three words, the second follows ", " and the last " and "; a single word gets neither.
    if (i > 0) why.append(i + 1 == allowed.words.size() ? " and " : ", ");
    why.append(allowed.words[i]);
  }
  return {why};
}

}  // namespace

std::optional<long> whole_number(std::string_view text) {
  size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return std::nullopt;
  text.remove_prefix(at);
  // The sign is read before the '$', so "-$10" is -16, while "$-10" is refused because '-' is no
  // digit.
  const bool negative = text[0] == '-';
  if (text[0] == '+' || text[0] == '-') text.remove_prefix(1);
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  // A sign or '$' with nothing after it would otherwise pass the loop untouched and read as 0.
  if (text.empty()) return std::nullopt;
  long result = 0;
  for (char c : text) {
    int digit = digit_value(c, base);
    if (digit < 0) return std::nullopt;
    result = result * base + digit;
    // Tested inside the loop, because a long row of digits would overflow before a test after it.
    if (result > most_whole_number) return std::nullopt;
  }
  // The limit applies to the size before the sign, so -2147483647 is the lowest result.
  return negative ? -result : result;
}

value_read<std::chrono::seconds> read_seconds(std::string_view text, long least, long most) {
  if (std::optional<long> seconds = number_in_range(text, least, most))
    return std::chrono::seconds(*seconds);
  return refused{range_text("a time in seconds", least, most)};
}

// least must not be negative: a negative number within the range would become a huge one in the
// unsigned result.
value_read<std::uint64_t> read_kibibytes(std::string_view text, long least, long most) {
  if (std::optional<long> kib = number_in_range(text, least, most))
    return static_cast<std::uint64_t>(*kib);
  return refused{range_text("a size in KiB", least, most)};
}

value_read<bool> read_boolean(std::string_view text) {
  if (equals_ignoring_case(text, "yes")) return true;
  if (equals_ignoring_case(text, "no")) return false;
  return refused{"the values are yes and no"};
}

// Duplicates stay: two spellings of one address give two equal entries.
std::vector<std::string> read_ip_address_list(std::string_view text) {
  std::vector<std::string> addresses;
  for (std::string_view item : list_items(text))
    if (std::optional<std::string> address = canonical_address(item))
      addresses.push_back(std::move(*address));
  return addresses;
}

bool is_mail_address(std::string_view text) {
  size_t at = text.find('@');
  // From here on both sides of the '@' hold at least one character, which the front() and back()
  // calls below rely on. Empty text ends here too, having no '@'.
  if (at == 0 || at == std::string_view::npos || at + 1 == text.size()) return false;
  if (text.find('@', at + 1) != std::string_view::npos) return false;
  if (text.front() == '-') return false;  // never an option to sendmail
  constexpr std::string_view not_in_local = " \"(),:;<>[\\]";
  // Bytes from 0x80 up are refused whether char is signed or not: they are either negative, so
  // below 0x20, or above 0x7f.
  for (char c : text.substr(0, at))
    if (c <= 0x20 || c >= 0x7f || not_in_local.find(c) != std::string_view::npos) return false;
  std::string_view domain = text.substr(at + 1);
  if (domain.front() == '.' || domain.back() == '.' || domain.front() == '-') return false;
  return std::all_of(domain.begin(), domain.end(), is_domain_character);
}

value_read<std::string> read_mail_address(std::string_view text) {
  if (is_mail_address(text)) return std::string(text);
  return refused{"not an address of the form local@domain"};
}

mail_address_list read_mail_address_list(std::string_view text) {
  mail_address_list list;
  for (std::string_view item : list_items(text)) {
    // Only the first wrong item sets the refusal, but the loop goes on, so that items holds the
    // whole list.
    if (!list.refusal && !is_mail_address(item))
      list.refusal = refused{
          std::string("\"").append(item).append("\" is not an address of the form local@domain")};
    list.items.emplace_back(item);
  }
  return list;
}

value_read<std::vector<command_word>> read_command_line(std::string_view text, placeholders rule) {
  auto split = split_command_line(text);
  if (auto* wrong = std::get_if<std::string>(&split)) return refused{std::move(*wrong)};
  std::vector<command_word>& words = std::get<std::vector<command_word>>(split);
  // A piece whose placeholder is 0 is plain text; the first other one refuses the whole command
  // line.
  if (rule == placeholders::none)
    for (const command_word& word : words)
      for (const command_piece& piece : word)
        if (piece.placeholder != 0)
          return refused{std::string("%") + piece.placeholder +
                         " has no value here: the command is given the recording alone"};
  // words is a reference into split, so without the move the vector would be copied.
  return std::move(words);
}

value_read<std::string> read_language_code(std::string_view text) {
  if (text.size() >= 2 && text.size() <= 3 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return std::string(text);
  return refused{"a language code of two or three lower-case letters, such as de or en"};
}

value_read<std::string> read_argument(std::string_view text, std::string_view what) {
  // The cast keeps bytes from 0x80 up, as in UTF-8 letters, from counting as control characters
  // where char is signed.
  const bool control = std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  if (!text.starts_with('-') && !control) return std::string(text);
  return refused{std::string(what).append(", not beginning with '-', without control characters")};
}

value_read<std::string> read_choice(std::string_view text, const choices& allowed) {
  if (is_one_of(text, allowed)) return std::string(text);
  return not_a_choice(allowed);
}

// One unknown word refuses the whole list. The chosen words keep their order and repetitions.
value_read<std::vector<std::string>> read_choice_list(std::string_view text,
                                                      const choices& allowed) {
  std::vector<std::string> chosen;
  for (std::string_view word : list_items(text)) {
    if (!is_one_of(word, allowed)) return not_a_choice(allowed);
    chosen.emplace_back(word);
  }
  return chosen;
}

// The items are views and own no characters, so the readers above build strings of those they
// keep.
std::vector<std::string_view> list_items(std::string_view text) {
  std::vector<std::string_view> items = comma_separated(text);
  std::erase(items, std::string_view());
  return items;
}

}  // namespace amw

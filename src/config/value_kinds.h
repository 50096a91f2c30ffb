// value_kinds.h: the kinds of value a key of ansamatweb.cfg holds, each read in one place.
//
// A reader takes the value as written (after the key's '=') and gives the typed value, or why
// it is refused, in words that follow the key and its value in the refusal's line. An empty
// value is not read: it leaves a typed setting at its default (config_keys.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/command_words.h"

namespace amw {

enum class value_kind {
  text,               // as written
  directory,          // a directory, ending with '/'; empty: none
  seconds,            // a whole number of seconds in the key's range
  kibibytes,          // a whole number of KiB in the key's range
  boolean,            // yes or no, in any case
  ip_address_list,    // comma-separated IP addresses, each in its canonical form
  mail_address,       // one local@domain
  mail_address_list,  // comma-separated local@domain addresses
  command_line,       // the words of a command line (command_words.h)
  choice,             // one of the key's words
  choice_list,        // comma-separated words of the key's
  language_code,      // two or three lower-case letters ("de", "haw")
  argument,           // text that stands as one argument of a command, never as an option
};

// Why a value is refused: "a time in seconds from 1 to 3600".
struct refused {
  std::string why;
};

// The value read, or why it is refused.
template <typename T>
using value_read = std::variant<T, refused>;

// The words a choice takes, and what the refusal calls them: "the forms are mp3, wav and none".
struct choices {
  std::string_view noun;
  std::span<const std::string_view> words;
};

// A whole number as the configuration has always written one: leading spaces, an optional
// sign, then decimal digits, or '$' and hexadecimal digits, and nothing after; nothing for
// any other text or a size beyond 2147483647.
[[nodiscard]] std::optional<long> whole_number(std::string_view text);

[[nodiscard]] value_read<std::chrono::seconds> read_seconds(std::string_view text, long least,
                                                            long most);
[[nodiscard]] value_read<std::uint64_t> read_kibibytes(std::string_view text, long least,
                                                       long most);
[[nodiscard]] value_read<bool> read_boolean(std::string_view text);

// The items that are IP addresses, in their canonical form; the others are left out.
[[nodiscard]] std::vector<std::string> read_ip_address_list(std::string_view text);

// True for an address of the form local@domain that can stand as one argument and in a
// header: printable ASCII without spaces, quotes, brackets or separators, one '@', a domain of
// letters, digits, '-' and '.', not beginning with '-'.
[[nodiscard]] bool is_mail_address(std::string_view text);

[[nodiscard]] value_read<std::string> read_mail_address(std::string_view text);

// Every item of the list as written; the first that is no address refuses the whole value.
struct mail_address_list {
  std::vector<std::string> items;
  std::optional<refused> refusal;
};
[[nodiscard]] mail_address_list read_mail_address_list(std::string_view text);

// The words of a command line; placeholders::none refuses one for a command that is given no
// values of a call.
enum class placeholders { taken, none };
[[nodiscard]] value_read<std::vector<command_word>> read_command_line(std::string_view text,
                                                                      placeholders rule);

[[nodiscard]] value_read<std::string> read_language_code(std::string_view text);
// what names the argument in the refusal: "a folder or a model name".
[[nodiscard]] value_read<std::string> read_argument(std::string_view text, std::string_view what);

[[nodiscard]] value_read<std::string> read_choice(std::string_view text, const choices& allowed);
// The words listed, empty items left out: a list of commas alone chooses none.
[[nodiscard]] value_read<std::vector<std::string>> read_choice_list(std::string_view text,
                                                                    const choices& allowed);

// The items of a comma-separated value that are not empty, each trimmed.
[[nodiscard]] std::vector<std::string_view> list_items(std::string_view text);

}  // namespace amw

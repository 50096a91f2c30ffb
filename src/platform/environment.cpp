// environment.cpp: case-insensitive environment lookup, as the original platform had it.
#include "platform/environment.h"

#include <cstring>

#include "platform/ascii.h"

extern char** environ;

namespace amw {

void environment_values(std::span<const std::string_view> names,
                        std::span<environment_match> matches) {
  // Each entry's name is measured once, so a wanted name of another length costs one
  // comparison.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    if (equals == nullptr) continue;
    const std::string_view name(*entry, static_cast<size_t>(equals - *entry));
    for (size_t i = 0; i < names.size() && i < matches.size(); ++i) {
      environment_match& match = matches[i];
      if (match.exact || names[i].size() != name.size()) continue;
      if (names[i] == name)
        match = {std::string_view(equals + 1), true};
      else if (!match.value && equals_ignoring_case(names[i], name))
        match.value = std::string_view(equals + 1);
    }
  }
}

std::optional<std::string> environment_value(std::string_view name) {
  environment_match match;
  environment_values({&name, 1}, {&match, 1});
  if (!match.value) return std::nullopt;
  return std::string(*match.value);
}

}  // namespace amw

// environment.cpp: case-insensitive environment lookup, as the original platform had it.
#include "platform/environment.h"

#include <strings.h>

#include <cstdlib>

extern char** environ;

namespace amw {

std::optional<std::string> environment_value(std::string_view name) {
  std::string wanted(name);
  if (const char* exact = std::getenv(wanted.c_str())) return std::string(exact);
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    size_t equals = text.find('=');
    if (equals == wanted.size() && strncasecmp(*entry, wanted.c_str(), equals) == 0)
      return std::string(text.substr(equals + 1));
  }
  return std::nullopt;
}

}  // namespace amw

// environment.cpp: case-insensitive environment lookup, as the original platform had it.
#include "platform/environment.h"

#include <cstring>

extern char** environ;

namespace amw {

namespace {

char lower_letter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the entry is "<name>=..." with the name in any case.
bool names_variable(const char* entry, std::string_view name) {
  for (size_t i = 0; i < name.size(); ++i)
    if (entry[i] == '\0' || lower_letter(entry[i]) != lower_letter(name[i])) return false;
  return entry[name.size()] == '=';
}

}  // namespace

std::optional<std::string> environment_value(std::string_view name) {
  // One pass finds the exact match and the first one without regard to case: every program
  // looks up some two dozen variables at start-up, most of them not set.
  const char* without_case = nullptr;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!names_variable(*entry, name)) continue;
    if (std::strncmp(*entry, name.data(), name.size()) == 0)
      return std::string(*entry + name.size() + 1);
    if (without_case == nullptr) without_case = *entry;
  }
  if (without_case == nullptr) return std::nullopt;
  return std::string(without_case + name.size() + 1);
}

}  // namespace amw

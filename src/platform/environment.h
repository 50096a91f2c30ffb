// environment.h: process environment lookup without regard to case.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace amw {

// The value of an environment variable whose name equals the given one without regard to
// case; an exact match is preferred. Nothing when no such variable is set.
std::optional<std::string> environment_value(std::string_view name);

// What the lookup found for one name: the value, and whether the name matched exactly (a
// later exact match still replaces one without regard to case).
struct environment_match {
  std::optional<std::string_view> value;
  bool exact = false;
};

// The values of many variables in one pass over the environment, each by the rule of
// environment_value: matches[i] is what names[i] found. The values stay valid while the
// environment is not changed. A program's start asks for some thirty variables at once.
void environment_values(std::span<const std::string_view> names,
                        std::span<environment_match> matches);

}  // namespace amw

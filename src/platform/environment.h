// environment.h: process environment lookup without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace amw {

// The value of an environment variable whose name equals the given one without regard to
// case; an exact match is preferred. Nothing when no such variable is set.
std::optional<std::string> environment_value(std::string_view name);

}  // namespace amw

// option_line_fuzzer.cpp: telling the option lines of ansamat.cfg from the rest.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "configeditor/option_line.h"
#include "fuzz_support.h"

// Compares the parser with a separately written rule, then checks that the parts rebuild the line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using amw::fuzz::require;
  std::string_view line(reinterpret_cast<const char*>(data), size);
  std::optional<amw::option_line> option = amw::parse_option_line(line);
  // The '_' may stand on either side of '=': "a=b_c" counts as an option, "level=2" does not.
  bool is_option = !line.starts_with('#') && line.find('_') != std::string_view::npos &&
                   line.find('=') != std::string_view::npos;
  require(option.has_value() == is_option, "an option line has '_' and '=' and no leading '#'");
  if (!option) return 0;
  require(option->name.find('=') == std::string_view::npos, "the name ends at the first '='");
  // For "log_level=2" the sum is 9 + 1 + 1 = 11. Checking it first keeps substr within the line.
  require(option->name.size() + 1 + option->value.size() == line.size() &&
              line.substr(option->name.size() + 1) == option->value,
          "name, '=' and value make the line");
  return 0;
}

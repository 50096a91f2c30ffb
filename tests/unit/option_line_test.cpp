// option_line_test.cpp: which lines of ansamat.cfg are options, and how they split.
#include "configeditor/option_line.h"

#include <gtest/gtest.h>

#include <string>

namespace amw {
namespace {

TEST(OptionLine, NameBeforeTheFirstEqualsValueAfterIt) {
  struct {
    std::string line;
    bool is_option;
    std::string name;
    std::string value;
  } cases[] = {
      {"x_y=30", true, "x_y", "30"},
      {"x_y=c=d", true, "x_y", "c=d"},  // further '=' belong to the value
      {"xy=a_b", true, "xy", "a_b"},    // the '_' may stand in the value only
      {" x_y=20", true, " x_y", "20"},  // leading spaces belong to the name
      {"x_y=", true, "x_y", ""},
      {"=x_y", true, "", "x_y"},
      {"a #b_c=1", true, "a #b_c", "1"},  // only a '#' in front makes a comment
      {"#x_y=30", false, "", ""},
      {" #x_y=30", true, " #x_y", "30"},
      {"xy=1", false, "", ""},  // no '_'
      {"no_equals", false, "", ""},
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    std::optional<option_line> option = parse_option_line(c.line);
    ASSERT_EQ(option.has_value(), c.is_option) << c.line;
    if (!option) continue;
    EXPECT_EQ(option->name, c.name) << c.line;
    EXPECT_EQ(option->value, c.value) << c.line;
  }
}

}  // namespace
}  // namespace amw

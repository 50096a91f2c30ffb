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

// The rows counted a stretch at a time are the rows the options page counts line by line,
// wherever a line's '_', '=' and CR LF fall against the sixteen bytes looked at together, and
// however long a line is (only its first 255 characters count).
TEST(OptionRows, AStretchCountsAsTheLinesOneByOne) {
  const std::string kinds[] = {
      "a_b=1",
      "# c_d=2",
      "",
      "plain text",
      "e=f_g",
      "no equals_here",
      " #h_i=3",
      std::string(250, 'x') + "_=4",       // both within the 255 characters
      std::string(254, 'x') + "_=5",       // the '=' is the 256th: no option
      "j=" + std::string(300, 'y') + "_",  // the '_' beyond the cut
      "k_" + std::string(300, 'z') + "=",  // the '=' beyond the cut
      "l_m=" + std::string(300, 'v'),      // a long option
  };
  for (size_t shift = 0; shift < 16; ++shift) {
    std::string stretch = std::string(shift, 'p') + "\r\n";
    int expected = 0;
    for (int round = 0; round < 3; ++round) {
      for (const std::string& line : kinds) {
        stretch += line + "\r\n";
        if (parse_option_line(line.substr(0, 255))) ++expected;
      }
    }
    option_rows rows("not_in_it");
    rows.pass(stretch);
    EXPECT_TRUE(rows.names_the_option("not_in_it=1"));  // the row after the stretch
    EXPECT_EQ(rows.found(), expected + 1) << "shift " << shift;
  }
}

// A line of the name is found at the row of the lines counted before it, and later lines,
// counted or not, move it no more.
TEST(OptionRows, TheFirstLineOfTheNameGivesTheRow) {
  option_rows rows("x_y");
  rows.pass("a_b=1\r\n#c_d=2\r\nx_yz=3\r\n");
  EXPECT_FALSE(rows.names_the_option("x_yz=4"));
  EXPECT_TRUE(rows.names_the_option("x_y=5"));
  rows.pass("e_f=6\r\n");
  EXPECT_TRUE(rows.names_the_option("x_y=7"));
  EXPECT_EQ(rows.found(), 4);
}

}  // namespace
}  // namespace amw

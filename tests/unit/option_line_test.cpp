// option_line_test.cpp: which lines of ansamat.cfg are options, and how they split.
#include "configeditor/option_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgi/cgi_run.h"
#include "text/text.h"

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

// The rows the search counts as it passes lines are the rows the options page counts line by
// line, wherever a line's '_', '=' and CR LF fall against the sixty-four bytes looked at
// together and their halves, and however long a line is (only its first 255 characters
// count); through each build of the search.
TEST(OptionRows, TheSearchCountsAsTheLinesOneByOne) {
  const std::string kinds[] = {
      "a_b=1",
      "# c_d=2",
      "",
      "plain text",
      "e=f_g",
      "no equals_here",
      " #h_i=3",
      std::string(250, 'x') + "_=4",                            // both within the 255 characters
      std::string(254, 'x') + "_=5",                            // the '=' is the 256th: no option
      "j=" + std::string(300, 'y') + "_",                       // the '_' beyond the cut
      "k_" + std::string(300, 'z') + "=",                       // the '=' beyond the cut
      "l_m=" + std::string(300, 'v'),                           // a long option
      std::string(40, 'n') + "_" + std::string(40, 'o') + "=",  // the marks in two chunks
  };
  std::vector<chunk_pass> passes = {pass_plain_chunks};
#if defined(AMW_HAVE_AVX2_SEARCH)
  if (avx2_usable()) passes.push_back(pass_plain_chunks_avx2);
#endif
  for (chunk_pass pass : passes)
    for (size_t shift = 0; shift < 64; ++shift) {
      std::string stretch = std::string(shift, 'p') + "\r\n";
      int expected = 0;
      for (int round = 0; round < 3; ++round) {
        for (const std::string& line : kinds) {
          stretch += line + "\r\n";
          if (parse_option_line(line.substr(0, 255))) ++expected;
        }
      }
      stretch += "not_in_it=1\r\n";  // the row after the stretch
      option_rows rows("not_in_it");
      const char* begin = stretch.data();
      const char* stop =
          skip_plain_lines_by(pass, begin, begin + stretch.size(), rows.prefix(), rows.tally());
      ASSERT_EQ(static_cast<size_t>(stop - begin), stretch.size() - 13) << "shift " << shift;
      EXPECT_TRUE(rows.names_the_option("not_in_it=1"));
      EXPECT_EQ(rows.found(), expected + 1) << "shift " << shift;
    }
}

// A line of the name is found at the row of the lines counted before it, whether the search
// passed them or they were handed on one by one (a lone LF, a line of a similar name), and
// later lines move it no more.
TEST(OptionRows, TheFirstLineOfTheNameGivesTheRow) {
  test::temp_dir dir;
  const struct {
    std::string content;
    int row;
  } cases[] = {
      {"a_b=1\r\n#c_d=2\r\nx_yz=3\r\nx_y=4\r\ne_f=5\r\nx_y=6\r\n", 3},
      {"a_b=1\r\nc_d=2\ne_f=3\r\nx_y==4\r\n", 4},
      {[] {
         std::string lines;
         for (int i = 0; i < 100; ++i) lines += "a_b=" + std::to_string(i) + "\r\n# x_y\r\n";
         return lines + "g_h\r\nx_y=9\r\n";
       }(),
       101},
  };
  for (const auto& c : cases) {
    dir.write("ansamat.cfg", c.content);
    line_reader file(dir.path() + "ansamat.cfg");
    option_rows rows("x_y");
    file.read_stretches(
        rows.prefix(), [](std::string_view) {},
        [&](std::string_view line) {
          rows.names_the_option(line);
          return true;
        },
        rows.tally());
    EXPECT_EQ(rows.found(), c.row) << c.content.substr(0, 60);
  }
}

}  // namespace
}  // namespace amw

// rule_table_test.cpp: splitting rule table lines into fields, keys and flags.
#include "ruletables/rule_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace amw {
namespace {

// Fixes how a line of a rule table is taken apart and put together again. Splitting gives exactly
// the number of fields asked for: each field but the last takes the text up to the next separator,
// or nothing when none is left, and the last takes the remainder. The key, line kind and flag
// tests cover the smaller decisions made on a whole line or on one field.
TEST(SplitTableLine, FollowsTheSeparatorsLeftToRight) {
  struct {
    std::string line;
    size_t n;
    std::vector<std::string> fields;
  } cases[] = {
      {"a|b|c", 3, {"a", "b", "c"}},
      // Missing separators: the middle fields are empty, the rest is the last field.
      {"123|Max|x", 9, {"123", "Max", "", "", "", "", "", "", "x"}},
      {"no bar", 3, {"", "", "no bar"}},
      {"", 3, {"", "", ""}},
      // Extra separators stay in the last field.
      {"a|b|c|d|e", 3, {"a", "b", "c|d|e"}},
      {"1|2|3|4|5|6|7|8|9|10", 9, {"1", "2", "3", "4", "5", "6", "7", "8", "9|10"}},
      // Empty fields between, before and after separators.
      {"|x||", 4, {"", "x", "", ""}},
      {"|", 2, {"", ""}},
      {"a|", 3, {"a", "", ""}},
      {"a|b", 1, {"a|b"}},
      // Spaces and other bytes are field text.
      {" 0800| Hot line |\x81|", 4, {" 0800", " Hot line ", "\x81", ""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split_table_line(c.line, c.n), c.fields) << c.line << " / " << c.n;
  }
}

TEST(SplitTableLine, JoiningGivesTheLineWithEverySeparator) {
  // Nine fields need eight separators, so a line that had two comes back with six more; one with
  // enough of them comes back unchanged.
  EXPECT_EQ(join_table_fields(split_table_line("123|Max|x", 9)), "123|Max|||||||x");
  EXPECT_EQ(join_table_fields(split_table_line("a|b|c|d", 3)), "a|b|c|d");
  EXPECT_EQ(join_table_fields(split_table_line("solo", 2)), "|solo");
}

TEST(TableKey, IsTheTextBeforeTheFirstSeparator) {
  EXPECT_EQ(table_key("0301|Anna|*"), "0301");
  EXPECT_EQ(table_key("|Anna"), "");
  // Without a separator the key is empty, which agrees with the split, where such text lands in
  // the last field.
  EXPECT_EQ(table_key("no separator"), "");
  EXPECT_EQ(table_key("*5#|x"), "*5#");
}

// A line starting with a space is listed but left alone by the toggle. A tab in front does not
// count as a space.
TEST(LineKinds, ListsSkipCommentsAndTogglesAlsoSpaceLines) {
  struct {
    std::string line;
    bool skipped_by_lists;
    bool kept_by_toggle;
  } cases[] = {
      {"", true, true},         {"#21|x", true, true}, {" 0800|x", false, true},
      {"0800|x", false, false}, {"|x", false, false},  {"\t0800|x", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(skipped_by_lists(c.line), c.skipped_by_lists) << c.line;
    EXPECT_EQ(kept_by_toggle(c.line), c.kept_by_toggle) << c.line;
  }
}

// The split leaves extra separators in the last field, so a flag may arrive as "1|note"; only the
// part before the bar counts. That part must be exactly "1": "11" and " 1" are inactive.
TEST(ActiveFlag, IsOneUpToAFurtherSeparator) {
  struct {
    std::string field;
    std::string flag;
    bool active;
  } cases[] = {
      {"1", "1", true},      {"0", "0", false},   {"", "", false},
      {"x", "x", false},     {"11", "11", false}, {" 1", " 1", false},
      {"1|note", "1", true}, {"0|1", "0", false}, {"|1", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(flag_text(c.field), c.flag) << c.field;
    EXPECT_EQ(is_active(c.field), c.active) << c.field;
  }
}

}  // namespace
}  // namespace amw

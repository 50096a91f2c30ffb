// list_controls_test.cpp: counts as the calls list writes them, and the search's case fold.
#include "calllist/list_controls.h"

#include <gtest/gtest.h>

#include "calllist/call_search.h"
#include "calllist/pager.h"

namespace amw {
namespace {

TEST(ListControls, CountsHaveThousandsSeparators) {
  struct {
    size_t count;
    const char* text;
  } cases[] = {{0, "0"},        {999, "999"},        {1000, "1,000"},
               {5000, "5,000"}, {100000, "100,000"}, {1234567, "1,234,567"}};
  for (const auto& c : cases) EXPECT_EQ(count_text(c.count), c.text) << c.count;
}

TEST(CallSearch, FoldsLettersOfTheCodePageOnly) {
  struct {
    const char* search;
    const char* caller;
    bool found;
  } cases[] = {
      {"", "anyone", true},
      {"\x9a\x8e\x99\x90\x8f\x92\x80\xa5", "\x81\x84\x94\x82\x86\x91\x87\xa4", true},
      {"ABC", "xabcx", true},
      {"abc", "XABCX", true},
      // 0xE1 (sharp s) has no upper case; 0xC4 is no letter.
      {"\xe1", "\xe1", true},
      {"\xc4", "\xe4", false},
      {"[", "{", false},  // not letters, though 0x20 apart
  };
  for (const auto& c : cases) {
    call_search search(c.search);
    EXPECT_EQ(search.matches(c.caller), c.found) << c.search << " in " << c.caller;
  }
}

}  // namespace
}  // namespace amw

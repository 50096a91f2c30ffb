// case_fold_test.cpp: the case folding of the transcript search, at the edges of its blocks.
#include "text/case_fold.h"

#include <gtest/gtest.h>

#include "text/utf8.h"

namespace amw {
namespace {

TEST(CaseFold, FoldsTheLatinLettersAndNothingElse) {
  struct {
    char32_t upper, folded;
  } cases[] = {
      {U'A', U'a'},           {U'Z', U'z'},           {U'[', U'['},
      {U'a', U'a'},           {U'\u00c0', U'\u00e0'}, {U'\u00c4', U'\u00e4'},
      {U'\u00de', U'\u00fe'}, {U'\u00d7', U'\u00d7'},  // × is no letter
      {U'\u00df', U'\u00df'},                          // ß has no upper case of its own here
      {U'\u00e4', U'\u00e4'}, {U'\u0100', U'\u0101'}, {U'\u0101', U'\u0101'},
      {U'\u0130', U'\u0130'}, {U'\u0131', U'\u0131'}, {U'\u0136', U'\u0137'},
      {U'\u0138', U'\u0138'}, {U'\u0139', U'\u013a'}, {U'\u0141', U'\u0142'},
      {U'\u0148', U'\u0148'}, {U'\u0149', U'\u0149'}, {U'\u014a', U'\u014b'},
      {U'\u0160', U'\u0161'}, {U'\u0176', U'\u0177'}, {U'\u0178', U'\u00ff'},
      {U'\u0179', U'\u017a'}, {U'\u017d', U'\u017e'}, {U'\u017f', U'\u017f'},
      {U'\u0391', U'\u0391'},  // Greek stays as it is
  };
  for (const auto& c : cases)
    EXPECT_EQ(folded_case(c.upper), c.folded) << std::hex << static_cast<unsigned>(c.upper);
}

TEST(CaseFold, ReadsAnyBytes) {
  std::u32string folded;
  fold_utf8_case("\xc3\x84rztin \xff\xc5\xbd", folded);
  EXPECT_EQ(folded, U"\u00e4rztin \ufffd\u017e");
  std::string text;
  for (char32_t c : {U'a', U'\u00e4', U'\u20ac', U'\U0001f600', char32_t{0xd800}})
    append_utf8(text, c);
  EXPECT_EQ(text, "a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbd");
}

}  // namespace
}  // namespace amw

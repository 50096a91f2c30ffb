// case_fold.cpp: the case folding of Latin letters.
#include "text/case_fold.h"

#include "text/utf8.h"

namespace amw {

namespace {

// Latin Extended-A pairs its letters upper then lower, at even code points from U+0100 to
// U+0137 and from U+014A to U+0177, at odd ones from U+0139 to U+0148 and from U+0179 to
// U+017E. U+0130 (İ), U+0131 (ı), U+0138 (ĸ), U+0149 (ŉ) and U+017F (ſ) have no pair within
// the block, and Ÿ (U+0178) pairs with ÿ of Latin-1.
char32_t folded_extended_a(char32_t c) {
  const bool even_upper = (c <= 0x137 && c != 0x130 && c != 0x131) || (c >= 0x14a && c <= 0x177);
  if (even_upper) return c % 2 == 0 ? c + 1 : c;
  const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e);
  if (odd_upper) return c % 2 == 1 ? c + 1 : c;
  if (c == 0x178) return 0xff;
  return c;
}

}  // namespace

char32_t folded_case(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  if (c < 0xc0) return c;
  // À to Þ, but the multiplication sign ×.
  if (c <= 0xde) return c == 0xd7 ? c : c + 0x20;
  if (c >= 0x100 && c <= 0x17f) return folded_extended_a(c);
  return c;
}

void fold_utf8_case(std::string_view text, std::u32string& folded) {
  decode_utf8_leniently(text, folded);
  for (char32_t& c : folded) c = folded_case(c);
}

}  // namespace amw

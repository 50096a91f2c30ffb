// call_search.cpp: case-folded search in the code page.
#include "calllist/call_search.h"

namespace amw {

namespace {

// Upper case, lower case: the letter pairs of code page 437 (and 850) above 0x7F.
constexpr unsigned char letter_pairs[][2] = {
    {0x8E, 0x84}, {0x99, 0x94}, {0x9A, 0x81}, {0x90, 0x82},
    {0x8F, 0x86}, {0x92, 0x91}, {0x80, 0x87}, {0xA5, 0xA4},
};

void fold_into(std::string& to, std::string_view text) {
  to.clear();
  for (char byte : text) to.push_back(fold_code_page_case(byte));
}

}  // namespace

char fold_code_page_case(char byte) {
  unsigned char code = static_cast<unsigned char>(byte);
  if (code >= 'A' && code <= 'Z') return static_cast<char>(code - 'A' + 'a');
  if (code < 0x80) return byte;
  for (const auto& pair : letter_pairs)
    if (pair[0] == code) return static_cast<char>(pair[1]);
  return byte;
}

call_search::call_search(std::string_view text) { fold_into(folded_text_, text); }

bool call_search::matches(std::string_view caller) {
  if (folded_text_.empty()) return true;
  fold_into(folded_caller_, caller);
  return folded_caller_.find(folded_text_) != std::string::npos;
}

}  // namespace amw

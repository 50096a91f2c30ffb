// call_search.h: the calls list's search text, compared with the caller of each call.
//
// The caller line is in the machine's code page (437, or 850, which has the same letters at
// 0x80 to 0xA5), so case is folded there: A to Z, and the pairs of accented letters the
// code page holds (Ä ä, Ö ö, Ü ü, É é, Å å, Æ æ, Ç ç, Ñ ñ). Other bytes compare as they are.
#pragma once

#include <string>
#include <string_view>

namespace amw {

// The byte with an upper-case letter of the code page made lower case.
char fold_code_page_case(char byte);

class call_search {
 public:
  explicit call_search(std::string_view text);

  // True when the search is empty or the caller holds it, without regard to case.
  bool matches(std::string_view caller);

 private:
  std::string folded_text_;
  std::string folded_caller_;  // reused for every call
};

}  // namespace amw

// folded_search.h: a text looked for in a block of the calls log's bytes without regard to
// case, the way call_search compares (A to Z and the code page's letter pairs), but without
// splitting the block into lines or folding it first.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace amw {

class folded_search {
 public:
  // The text in the machine's code page; an empty one is found everywhere.
  explicit folded_search(std::string_view text);

  bool empty() const { return folded_.empty(); }
  size_t size() const { return folded_.size(); }

  // The first place in [at, end) where the whole text stands, in any case; end when there is
  // none. Sixteen places at a time are asked at once whether the text's first and last bytes
  // stand there (in either case), and only those are compared byte by byte.
  const char* find(const char* at, const char* end) const;

 private:
  bool matches_at(const char* at) const;

  std::string folded_;
  std::array<unsigned char, 256> fold_{};
  // Each byte that folds to the text's first byte, and to its last (the same byte twice
  // when only one does).
  unsigned char first_[2] = {};
  unsigned char last_[2] = {};
};

}  // namespace amw

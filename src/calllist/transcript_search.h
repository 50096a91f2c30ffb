// transcript_search.h: the calls list's search in the words of the transcripts.
//
// The transcripts are UTF-8, so the search is compared with them as typed, not in the code
// page: a character the code page lacks finds a transcript too. Case is folded for the Latin
// letters (text/case_fold.h): "ÄRZTIN" finds "Ärztin", "arztin" does not.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "machine/transcribed_calls.h"

namespace amw {

class transcript_search {
 public:
  // Reads the made transcripts of the data directory once and notes the calls whose text holds
  // the search; nothing is read for an empty search or without the transcripts folder.
  transcript_search(std::string_view text, const transcribed_calls& transcripts);

  [[nodiscard]] bool found_any() const { return !found_.empty(); }
  // True for the identity of a call whose transcript holds the search.
  [[nodiscard]] bool holds(const std::string& identity) const { return found_.contains(identity); }

 private:
  std::unordered_set<std::string> found_;
};

}  // namespace amw

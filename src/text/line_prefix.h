// line_prefix.h: whether a line may begin with a prefix, for the searches past plain lines.
//
// Each search is built for its own instruction set, and a function the two objects shared
// would be linked once, compiled for only one of them: these helpers have internal linkage,
// so that every object that includes them keeps its own copy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/line_marks.h"

namespace amw {
namespace {

// True when the line at line may begin with the prefix of size bytes: it does, or the bytes
// end first.
inline bool may_begin_with(const char* line, const char* end, const char* prefix, size_t size) {
  if (static_cast<size_t>(end - line) < size || size == 0) return true;
  // The last characters first: keys of one length differ most there, and eight of them are
  // one comparison.
  if (size >= sizeof(uint64_t)) {
    uint64_t seen, wanted;
    std::memcpy(&seen, line + size - sizeof seen, sizeof seen);
    std::memcpy(&wanted, prefix + size - sizeof wanted, sizeof wanted);
    return seen == wanted && std::memcmp(line, prefix, size - sizeof wanted) == 0;
  }
  return line[size - 1] == prefix[size - 1] && std::memcmp(line, prefix, size - 1) == 0;
}

// Counts the line [line, line_end) into the tally when its first 255 characters hold both
// marks and it does not begin with the excluded byte.
inline void tally_line(marked_lines& tally, const char* line, const char* line_end) {
  constexpr size_t shown = 255;  // the characters of a line the page judges it by
  const size_t length = std::min(static_cast<size_t>(line_end - line), shown);
  if (length == 0 || *line == tally.excluded_start) return;
  if (std::memchr(line, tally.first_mark, length) != nullptr &&
      std::memchr(line, tally.second_mark, length) != nullptr)
    ++tally.count;
}

// The lanes of the marks in the sixty-four bytes a pass looks at (bit i: the byte at at + i),
// and whether the line the pass is in held one in the chunks before.
struct chunk_marks {
  uint64_t first = 0;
  uint64_t second = 0;
  bool first_before = false;
  bool second_before = false;
};

// Counts the line from line to the CR in lane end_lane of the chunk at at: by the marks' lanes,
// or, for a line over 255 characters, by its bytes.
inline void tally_chunk_line(marked_lines& tally, const char* at, const char* line,
                             unsigned end_lane, chunk_marks& marks) {
  const char* line_end = at + end_lane;
  if (line_end - line > 255) {
    tally_line(tally, line, line_end);
  } else {
    const unsigned from = line > at ? static_cast<unsigned>(line - at) : 0;
    const uint64_t lanes = ((uint64_t{1} << end_lane) - 1) & (~uint64_t{0} << from);
    if ((marks.first_before || (marks.first & lanes) != 0) &&
        (marks.second_before || (marks.second & lanes) != 0) && line != line_end &&
        *line != tally.excluded_start)
      ++tally.count;
  }
  marks.first_before = marks.second_before = false;
}

// What the chunk at at holds of the marks of the line that goes on after it.
inline void carry_marks(const char* at, const char* line, chunk_marks& marks) {
  const size_t from = line > at ? static_cast<size_t>(line - at) : 0;
  if (from >= 64) return;
  const uint64_t lanes = ~uint64_t{0} << from;
  marks.first_before |= (marks.first & lanes) != 0;
  marks.second_before |= (marks.second & lanes) != 0;
}

// The first of the lines that start after the LFs of lf_after (bit i: an LF at at + 1 + i, so
// a CR at at + i) that may begin with the prefix, or nullptr; line is left at the last start
// looked at. Counting, each line that ends in the chunk is counted into the tally first.
template <bool counting>
inline const char* first_prefixed_start(const char* at, uint64_t lf_after, const char* end,
                                        const char* prefix, size_t size, const char*& line,
                                        marked_lines* tally, chunk_marks& marks) {
  for (; lf_after != 0; lf_after &= lf_after - 1) {
    const unsigned lane = static_cast<unsigned>(__builtin_ctzll(lf_after));
    if constexpr (counting) tally_chunk_line(*tally, at, line, lane, marks);
    line = at + 2 + lane;
    if (may_begin_with(line, end, prefix, size)) return line;
  }
  if constexpr (counting) carry_marks(at, line, marks);
  return nullptr;
}

}  // namespace
}  // namespace amw

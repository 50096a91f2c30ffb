// line_prefix.h: whether a line may begin with a prefix, for the searches past plain lines.
//
// Each search is built for its own instruction set, and a function the two objects shared
// would be linked once, compiled for only one of them: these helpers have internal linkage,
// so that every object that includes them keeps its own copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The first of the lines that start after the LFs of lf_after (bit i: an LF at at + 1 + i)
// that may begin with the prefix, or nullptr; line is left at the last start looked at.
inline const char* first_prefixed_start(const char* at, uint64_t lf_after, const char* end,
                                        const char* prefix, size_t size, const char*& line) {
  for (; lf_after != 0; lf_after &= lf_after - 1) {
    line = at + 2 + __builtin_ctzll(lf_after);
    if (may_begin_with(line, end, prefix, size)) return line;
  }
  return nullptr;
}

}  // namespace
}  // namespace amw

// plain_lines.cpp: the search past the plain lines of a table, which a toggle or an option
// update copies as bytes.
#include "text/plain_lines.h"

#if defined(AMW_HAVE_AVX2_SEARCH)
// glibc's header is C with C++ in mind for GCC only: clang's C++ does not know its _Bool.
#if defined(__clang__)
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#else
#include <sys/platform/x86.h>
#endif
#endif

#include <cstdint>
#include <cstring>

#include "text/byte_blocks.h"
#include "text/line_marks.h"
#include "text/line_prefix.h"

namespace amw {

namespace {

constexpr size_t chunk_size = 4 * byte_block_size;

// For the sixty-four bytes from at (and the one after them, which must be readable): whether
// any of them breaks the CR LF rule (a CR whose next byte is no LF, an LF whose byte before is
// no CR, a Ctrl-Z), and in lf_after the LFs among the bytes from at + 1 on, bit i for at + 1 + i.
// Each byte is compared with CR and Ctrl-Z, and the byte after it with LF: a stretch of CR LF
// lines holds no mark to be looked at, and its lines' starts are where the LFs are.
bool breaks_crlf(const char* at, uint64_t& lf_after) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(at);
  byte_mask wrong = {};
  byte_mask lf[4];
  for (size_t block = 0; block < 4; ++block) {
    byte_block here, next;
    std::memcpy(&here, bytes + block * byte_block_size, sizeof here);
    std::memcpy(&next, bytes + block * byte_block_size + 1, sizeof next);
    lf[block] = next == '\n';
    wrong |= ((here == '\r') ^ lf[block]) | (here == end_of_file_mark);
  }
  if (first_lane(wrong) < byte_block_size) return true;
  lf_after = uint64_t{lane_bits(lf[0])} | uint64_t{lane_bits(lf[1])} << 16 |
             uint64_t{lane_bits(lf[2])} << 32 | uint64_t{lane_bits(lf[3])} << 48;
  return false;
}

// The lanes of the byte in the sixty-four bytes from at, bit i for at + i.
uint64_t lanes_of(const char* at, char byte) {
  uint64_t lanes = 0;
  for (size_t block = 0; block < 4; ++block) {
    byte_block here;
    std::memcpy(&here, at + block * byte_block_size, sizeof here);
    lanes |= uint64_t{lane_bits(here == static_cast<unsigned char>(byte))} << (16 * block);
  }
  return lanes;
}

template <bool counting>
plain_chunks look_at_chunks(const char* begin, const char* end, const char* prefix, size_t size,
                            marked_lines* tally) {
  const char* line = begin;
  chunk_marks marks;
  for (uint64_t lf_after; static_cast<size_t>(end - begin) > chunk_size; begin += chunk_size) {
    if (breaks_crlf(begin, lf_after)) break;
    if constexpr (counting) {
      marks.first = lanes_of(begin, tally->first_mark);
      marks.second = lanes_of(begin, tally->second_mark);
    }
    if (const char* start =
            first_prefixed_start<counting>(begin, lf_after, end, prefix, size, line, tally, marks))
      return {start, true};
  }
  return {line, false};
}

// The pass of this processor: AVX2 where it has it.
chunk_pass pass_of_this_processor() {
#if defined(AMW_HAVE_AVX2_SEARCH)
  if (avx2_usable()) return pass_plain_chunks_avx2;
#endif
  return pass_plain_chunks;
}

}  // namespace

bool avx2_usable() {
#if defined(AMW_HAVE_AVX2_SEARCH)
  return CPU_FEATURE_ACTIVE(AVX2);
#else
  return false;
#endif
}

plain_chunks pass_plain_chunks(const char* begin, const char* end, const char* prefix, size_t size,
                               marked_lines* tally) {
  return tally != nullptr ? look_at_chunks<true>(begin, end, prefix, size, tally)
                          : look_at_chunks<false>(begin, end, prefix, size, tally);
}

// Sixty-four bytes at a time are tested for a mark that breaks the CR LF rule, and the starts
// of their lines (after each LF) compared with the prefix. The rest of the bytes, and a chunk
// with such a mark, are looked at byte by byte from the start of the line they are in: a CR LF
// passes its line when the next line may not begin with the prefix, and every other mark ends
// the search at its line.
const char* skip_plain_lines_by(chunk_pass pass, const char* begin, const char* end,
                                std::string_view prefix, marked_lines* tally) {
  const char* wanted = prefix.data();
  const size_t size = prefix.size();
  if (may_begin_with(begin, end, wanted, size) || *begin == '\n') return begin;
  const plain_chunks passed = pass(begin, end, wanted, size, tally);
  if (passed.found) return passed.line;
  const char* line = passed.line;
  for (const char* mark = line; mark < end; ++mark) {
    if (*mark == '\r') {
      if (mark + 1 == end || mark[1] != '\n') return line;
      if (tally != nullptr) tally_line(*tally, line, mark);
      line = mark + 2;
      if (line == end) return end;
      if (may_begin_with(line, end, wanted, size)) return line;
      ++mark;
    } else if (*mark == '\n' || *mark == end_of_file_mark) {
      return line;
    }
  }
  return line;
}

// The pass is chosen on the first search rather than at every program's start (most requests
// search nothing); the C library has read the processor's features by then.
const char* skip_plain_lines(const char* begin, const char* end, std::string_view prefix,
                             marked_lines* tally) {
  static const chunk_pass pass = pass_of_this_processor();
  return skip_plain_lines_by(pass, begin, end, prefix, tally);
}

}  // namespace amw

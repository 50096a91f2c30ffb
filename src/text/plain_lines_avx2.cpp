// plain_lines_avx2.cpp: the search past plain lines with 32-byte compares.
//
// The only object built with AVX2: it is called only after avx2_usable(), and it uses no
// function it could share with the other objects but the intrinsics and its own copies of
// line_prefix.h: not even text.h, whose inline functions it could emit for all of them.
#include <immintrin.h>

#include <cstdint>

#include "text/line_prefix.h"
#include "text/plain_lines.h"

namespace amw {

namespace {

// The lanes of the byte in the sixty-four bytes of the two blocks, bit i for byte i.
uint64_t lanes_of(__m256i low, __m256i high, char byte) {
  const __m256i wanted = _mm256_set1_epi8(byte);
  return uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)))} |
         uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted)))}
             << 32;
}

// As pass_plain_chunks: each byte against CR and Ctrl-Z, the byte after it against LF, in two
// blocks of thirty-two.
template <bool counting>
plain_chunks look_at_chunks(const char* begin, const char* end, const char* prefix, size_t size,
                            marked_lines* tally) {
  constexpr size_t chunk_size = 64;
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i eof = _mm256_set1_epi8('\x1a');  // text.h's end_of_file_mark
  const char* line = begin;
  chunk_marks marks;
  for (const char* at = begin; static_cast<size_t>(end - at) > chunk_size; at += chunk_size) {
    const auto* bytes = reinterpret_cast<const __m256i*>(at);
    const auto* after = reinterpret_cast<const __m256i*>(at + 1);
    const __m256i here_low = _mm256_loadu_si256(bytes);
    const __m256i here_high = _mm256_loadu_si256(bytes + 1);
    const __m256i lf_low = _mm256_cmpeq_epi8(_mm256_loadu_si256(after), lf);
    const __m256i lf_high = _mm256_cmpeq_epi8(_mm256_loadu_si256(after + 1), lf);
    const __m256i wrong_low =
        _mm256_or_si256(_mm256_xor_si256(_mm256_cmpeq_epi8(here_low, cr), lf_low),
                        _mm256_cmpeq_epi8(here_low, eof));
    const __m256i wrong_high =
        _mm256_or_si256(_mm256_xor_si256(_mm256_cmpeq_epi8(here_high, cr), lf_high),
                        _mm256_cmpeq_epi8(here_high, eof));
    const __m256i wrong = _mm256_or_si256(wrong_low, wrong_high);
    if (!_mm256_testz_si256(wrong, wrong)) break;
    const uint64_t lf_after = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(lf_low))} |
                              uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(lf_high))} << 32;
    if constexpr (counting) {
      marks.first = lanes_of(here_low, here_high, tally->first_mark);
      marks.second = lanes_of(here_low, here_high, tally->second_mark);
    }
    if (const char* start =
            first_prefixed_start<counting>(at, lf_after, end, prefix, size, line, tally, marks))
      return {start, true};
  }
  return {line, false};
}

}  // namespace

plain_chunks pass_plain_chunks_avx2(const char* begin, const char* end, const char* prefix,
                                    size_t size, marked_lines* tally) {
  return tally != nullptr ? look_at_chunks<true>(begin, end, prefix, size, tally)
                          : look_at_chunks<false>(begin, end, prefix, size, tally);
}

}  // namespace amw

// plain_lines.h: the two builds of the search past plain lines (see skip_plain_lines), for
// the search itself and for the tests, which run each of them.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/line_marks.h"

namespace amw {

// Where a pass over sixty-four bytes at a time stopped: found, at a line that may begin with
// the prefix; else line is the start of the line the rest is to be looked at from, byte by
// byte (the chunk that holds a mark that breaks the CR LF rule, or fewer than 65 bytes left).
struct plain_chunks {
  const char* line;
  bool found;
};

// From begin, a line's start that does not begin with the prefix; the lines passed counted
// into tally where there is one. With SSE2 where the compiler has it, else with portable code.
plain_chunks pass_plain_chunks(const char* begin, const char* end, const char* prefix, size_t size,
                               marked_lines* tally);

#if defined(__x86_64__)
#define AMW_HAVE_AVX2_SEARCH 1
// The same with 32-byte compares; only on a processor that avx2_usable() says has them.
plain_chunks pass_plain_chunks_avx2(const char* begin, const char* end, const char* prefix,
                                    size_t size, marked_lines* tally);
#endif

using chunk_pass = plain_chunks (*)(const char* begin, const char* end, const char* prefix,
                                    size_t size, marked_lines* tally);

// The start of the first line in [begin, end), begin being a line's start, that is to be
// looked at one by one: one that may begin with prefix (it does, or the bytes end before the
// prefix would), or whose end is not a CR LF within the bytes (a lone CR or LF, a Ctrl-Z, the
// end of the bytes); end when every line ends with CR LF and none begins with prefix. Line
// ends are looked for sixty-four bytes at a time, and only a line's start is compared with
// the prefix. With a tally, the lines passed are counted into it in the same look.
const char* skip_plain_lines(const char* begin, const char* end, std::string_view prefix,
                             marked_lines* tally = nullptr);

// skip_plain_lines with the given pass over sixty-four bytes at a time.
const char* skip_plain_lines_by(chunk_pass pass, const char* begin, const char* end,
                                std::string_view prefix, marked_lines* tally = nullptr);

// True when the processor and the system run AVX2 code, as the C library found at its start.
bool avx2_usable();

}  // namespace amw

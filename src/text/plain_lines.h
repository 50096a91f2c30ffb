// plain_lines.h: the two builds of the search past plain lines (see skip_plain_lines), for
// the search itself and for the tests, which run each of them.
#pragma once

#include <cstddef>
#include <string_view>

namespace amw {

// A count of the lines a search passes that hold both marks in their first 255 characters and
// do not begin with the excluded byte (the option lines of ansamat.cfg: '_', '=', not '#'),
// made in the search's own look at the bytes. counting off: the count is wanted no more.
struct marked_lines {
  char first_mark;
  char second_mark;
  char excluded_start;
  int count = 0;
  bool counting = true;
};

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

// skip_plain_lines with the given pass over sixty-four bytes at a time.
const char* skip_plain_lines_by(chunk_pass pass, const char* begin, const char* end,
                                std::string_view prefix, marked_lines* tally = nullptr);

// True when the processor and the system run AVX2 code, as the C library found at its start.
bool avx2_usable();

}  // namespace amw

/* fold_search.c: the least work behind the calls log's filter, as a floor: the log searched
 * in blocks for the text without regard to case, and each line that holds it written.
 *
 *   fold_search TEXT LOG
 *
 * Why it is the floor: every byte of the log has to be looked at, and no line needs to be
 * split, folded or copied unless it holds the text. The log is read in 1 MiB blocks (the
 * partial line at a block's end moves to the front for the next read); in each block the
 * places where the text's first and last bytes stand in either case, at the text's distance,
 * are found sixteen at a time (the way a fast memmem looks for candidates), and only there are
 * the bytes between compared through the code page's fold table (A-Z and the letter pairs of
 * code page 437 and 850: Ä ä, Ö ö, Ü ü, É é, Å å, Æ æ, Ç ç, Ñ ñ). A match's line is found by
 * looking back and on from it for LF (memrchr, memchr) and is written; the search goes on
 * after it. It writes every matching line, where the page shows 200 of them and their count.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

enum { block_size = 1 << 20, out_size = 64 * 1024 };

static unsigned char block[block_size];
static char out[out_size];
static size_t out_used;
static unsigned char fold[256];

static void make_fold_table(void) {
  static const unsigned char pairs[][2] = {{0x8E, 0x84}, {0x99, 0x94}, {0x9A, 0x81}, {0x90, 0x82},
                                           {0x8F, 0x86}, {0x92, 0x91}, {0x80, 0x87}, {0xA5, 0xA4}};
  for (int byte = 0; byte < 256; ++byte) fold[byte] = (unsigned char)byte;
  for (int byte = 'A'; byte <= 'Z'; ++byte) fold[byte] = (unsigned char)(byte - 'A' + 'a');
  for (size_t i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) fold[pairs[i][0]] = pairs[i][1];
}

static int flush_out(void) {
  for (size_t done = 0; done < out_used;) {
    ssize_t written = write(1, out + done, out_used - done);
    if (written <= 0) return 0;
    done += (size_t)written;
  }
  out_used = 0;
  return 1;
}

static int put_line(const unsigned char* line, size_t length) {
  if (out_used + length > out_size && !flush_out()) return 0;
  if (length > out_size) return (size_t)write(1, line, length) == length;
  memcpy(out + out_used, line, length);
  out_used += length;
  return 1;
}

struct text {
  unsigned char folded[256];
  size_t length;
  unsigned char first[2], last[2]; /* each byte that folds to the first and the last */
};

static int matches_at(const struct text* text, const unsigned char* at) {
  for (size_t i = 1; i + 1 < text->length; ++i)
    if (fold[at[i]] != text->folded[i]) return 0;
  return 1;
}

/* The candidates among the sixteen places from at: bit i when the text's first byte (in either
 * case) is at at + i and its last at at + i + length - 1. */
static unsigned candidates(const struct text* text, const unsigned char* at) {
#if defined(__SSE2__)
  __m128i head = _mm_loadu_si128((const __m128i*)at);
  __m128i tail = _mm_loadu_si128((const __m128i*)(at + text->length - 1));
  __m128i first = _mm_or_si128(_mm_cmpeq_epi8(head, _mm_set1_epi8((char)text->first[0])),
                               _mm_cmpeq_epi8(head, _mm_set1_epi8((char)text->first[1])));
  __m128i last = _mm_or_si128(_mm_cmpeq_epi8(tail, _mm_set1_epi8((char)text->last[0])),
                              _mm_cmpeq_epi8(tail, _mm_set1_epi8((char)text->last[1])));
  return (unsigned)_mm_movemask_epi8(_mm_and_si128(first, last));
#else
  unsigned bits = 0;
  for (unsigned i = 0; i < 16; ++i)
    if (fold[at[i]] == text->folded[0] && fold[at[i + text->length - 1]] == text->last[0])
      bits |= 1u << i;
  return bits;
#endif
}

/* Writes every line of [begin, end) (whole lines, the last ending with LF) that holds the text. */
static int search_lines(const struct text* text, const unsigned char* begin,
                        const unsigned char* end) {
  const unsigned char* at = begin;
  while (end - at >= (long)(text->length + 15)) {
    unsigned bits = candidates(text, at);
    while (bits != 0) {
      const unsigned char* found = at + __builtin_ctz(bits);
      bits &= bits - 1;
      if (!matches_at(text, found)) continue;
      const unsigned char* line = memrchr(begin, '\n', (size_t)(found - begin));
      line = line ? line + 1 : begin;
      const unsigned char* line_end = memchr(found, '\n', (size_t)(end - found));
      line_end = line_end ? line_end + 1 : end;
      if (!put_line(line, (size_t)(line_end - line))) return 0;
      at = line_end - 16; /* the loop's step brings it to the line's end */
      bits = 0;
      begin = line_end;
    }
    at += 16;
    if (at < begin) at = begin;
  }
  /* The last places, one by one. */
  for (; at + text->length <= end; ++at) {
    if (fold[*at] != text->folded[0] || fold[at[text->length - 1]] != text->last[0] ||
        !matches_at(text, at))
      continue;
    const unsigned char* line = memrchr(begin, '\n', (size_t)(at - begin));
    line = line ? line + 1 : begin;
    const unsigned char* line_end = memchr(at, '\n', (size_t)(end - at));
    line_end = line_end ? line_end + 1 : end;
    if (!put_line(line, (size_t)(line_end - line))) return 0;
    at = line_end - 1;
    begin = line_end;
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 3 || strlen(argv[1]) < 2 || strlen(argv[1]) > 255) {
    fprintf(stderr, "usage: fold_search TEXT LOG (a text of 2 to 255 bytes)\n");
    return 2;
  }
  make_fold_table();
  struct text text;
  text.length = strlen(argv[1]);
  for (size_t i = 0; i < text.length; ++i) text.folded[i] = fold[(unsigned char)argv[1][i]];
  unsigned char first = text.folded[0], last = text.folded[text.length - 1];
  text.first[0] = text.first[1] = first;
  text.last[0] = text.last[1] = last;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != first && fold[byte] == first) text.first[1] = (unsigned char)byte;
    if (byte != last && fold[byte] == last) text.last[1] = (unsigned char)byte;
  }
  text.last[0] = last;
  int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  size_t carried = 0;
  for (;;) {
    ssize_t got = read(fd, block + carried, block_size - carried);
    if (got < 0) return 1;
    size_t length = carried + (size_t)got;
    if (got == 0) {
      if (length > 0 && !search_lines(&text, block, block + length)) return 1;
      break;
    }
    const unsigned char* last_end = memrchr(block, '\n', length);
    size_t whole = last_end ? (size_t)(last_end + 1 - block) : length;
    if (!search_lines(&text, block, block + whole)) return 1;
    carried = length - whole;
    memmove(block, block + whole, carried);
  }
  return flush_out() ? 0 : 1;
}

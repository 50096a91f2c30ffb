/* log_tail.c: the least work behind the calls log's first page, as a floor: the log's lines
 * counted, the 200 newest found by reading blocks from the end, and an answer of the page's
 * size.
 *
 *   log_tail LOG ANSWER_BYTES
 *
 * Why it is the floor: the page names how many lines the log holds ("Lines 1-200 of
 * 1,000,000", the number of its last page), which only a read of every byte gives, so the
 * count is part of the least work: each LF of 1 MiB blocks is counted, sixteen bytes at a
 * time (a lone CR and a Ctrl-Z, which the program must also look for, are left out). The log
 * is read, not mapped: the machine writes it while pages show it, and a mapping of a file that
 * shrinks faults. The page's lines are the last 200, which blocks read from the end of the
 * file find without a look at the rest; they are not split or escaped, and the answer is a
 * static block of the program's size.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

enum { block_size = 1 << 20, page_lines = 200 };

static char block[block_size];

static int write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written <= 0) return 0;
    data += written;
    length -= (size_t)written;
  }
  return 1;
}

/* Each LF, sixteen bytes at a time: a lane's count grows by one for each LF it sees, and the
 * lanes are summed before any of them can overflow. */
static size_t count_line_ends(const char* bytes, size_t length) {
  size_t count = 0, i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  while (length - i >= 16) {
    __m128i lanes = _mm_setzero_si128();
    for (int round = 0; round < 255 && length - i >= 16; ++round, i += 16)
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(bytes + i)), lf));
    __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    count += (size_t)_mm_cvtsi128_si32(sums) + (size_t)_mm_extract_epi16(sums, 4);
  }
#endif
  for (; i < length; ++i) count += bytes[i] == '\n';
  return count;
}

/* The offset of the first of the last `lines` lines: blocks read backwards from the end until
 * one more line end than lines is seen (the file's last byte ends the last line). */
static off_t tail_start(int fd, off_t size, size_t lines) {
  off_t end = size;
  size_t seen = 0;
  while (end > 0) {
    size_t length = end < block_size ? (size_t)end : block_size;
    off_t start = end - (off_t)length;
    if (pread(fd, block, length, start) != (ssize_t)length) return -1;
    for (size_t i = length; i-- > 0;)
      if (block[i] == '\n' && start + (off_t)i != size - 1 && ++seen == lines)
        return start + (off_t)i + 1;
    end = start;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: log_tail LOG ANSWER_BYTES\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return 1;
  size_t lines = 0;
  ssize_t got;
  while ((got = read(fd, block, sizeof block)) > 0) lines += count_line_ends(block, (size_t)got);
  if (got < 0) return 1;
  off_t start = tail_start(fd, info.st_size, page_lines);
  if (start < 0) return 1;
  size_t bytes = strtoul(argv[2], NULL, 10);
  char* answer = calloc(1, bytes + 1);
  if (!answer) return 1;
  /* The count goes into the answer, so that no compiler can leave the counting out. */
  snprintf(answer, bytes + 1, "Lines %zu from %lld", lines, (long long)start);
  return write_all(1, answer, bytes) ? 0 : 1;
}

/* page_copy.c: the least work behind the calls log shown whole, as a floor: the log read to
 * its end, then the page's bytes written with one copy into a pipe of the program's size.
 *
 *   page_copy LOG PAGE_FILE
 *
 * Why it is the floor: the page is made of every line of the log, so every byte of the log is
 * read (through a 64 KiB block, the program's read). The page's bytes, which the program has
 * to make, are made already here (PAGE_FILE holds them, as the program wrote them) and go out
 * with the one copy a write from memory takes: the file is mapped with its pages brought in
 * at the mapping, and each write hands the pipe 1 MiB of it, the size the program raises its
 * pipe to (F_SETPIPE_SZ) for a long page. Nothing is split, searched or escaped.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

enum { read_block = 64 * 1024, pipe_size = 1 << 20 };

static char block[read_block];

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: page_copy LOG PAGE_FILE\n");
    return 2;
  }
  fcntl(1, F_SETPIPE_SZ, pipe_size);
  int log = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (log < 0) return 1;
  size_t read_bytes = 0;
  ssize_t got;
  while ((got = read(log, block, sizeof block)) > 0) read_bytes += (size_t)got;
  if (got < 0) return 1;
  int page = open(argv[2], O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (page < 0 || fstat(page, &info) != 0) return 1;
  size_t size = (size_t)info.st_size;
  if (size == 0) return 0;
  const char* bytes = mmap(NULL, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, page, 0);
  if (bytes == MAP_FAILED) return 1;
  for (size_t done = 0; done < size;) {
    size_t length = size - done < pipe_size ? size - done : pipe_size;
    ssize_t written = write(1, bytes + done, length);
    if (written <= 0) return 1;
    done += (size_t)written;
  }
  return read_bytes > 0 ? 0 : 1;
}

/* streaming_replace.c: the least work of a toggle or an option update, as a floor: the table
 * copied to a new file through one fixed block under the same lock and with the same
 * durability as the programs' replacement, then the answer's bytes in one write.
 *
 *   streaming_replace FILE ANSWER_BYTES
 *
 * Why it is the floor: a change of one line must read every byte of the table (to find the
 * line) and write every byte of the new one, and the replacement must not be weaker: a lock
 * file beside it taken with flock, the new file written completely and flushed with fsync,
 * the previous file kept under the old name by a hard link, the new file renamed over the
 * table, the directory flushed. Nothing more is done: the bytes go through one static block
 * of 64 KiB (the programs' read block, no heap that grows), nothing is parsed, no line is
 * changed (so that every run leaves the same file), no mode is copied and no name is looked
 * up, and the answer is a static block of the program's size.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

static char block[64 * 1024];

static int write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written <= 0) return 0;
    data += written;
    length -= (size_t)written;
  }
  return 1;
}

// The table's bytes into the new file, block by block; the new file flushed.
static int copy_flushed(int from, int to) {
  ssize_t got;
  while ((got = read(from, block, sizeof block)) > 0)
    if (!write_all(to, block, (size_t)got)) return 0;
  return got == 0 && fsync(to) == 0;
}

static int replace(const char* target) {
  char new_name[4096], old_name[4096], directory[4096], lock_name[4096];
  snprintf(lock_name, sizeof lock_name, "%s.bench-lock", target);
  snprintf(new_name, sizeof new_name, "%s.bench-new", target);
  snprintf(old_name, sizeof old_name, "%s.bench-old", target);
  snprintf(directory, sizeof directory, "%s", target);
  int lock = open(lock_name, O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) return 0;
  int from = open(target, O_RDONLY | O_CLOEXEC);
  int to = open(new_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
  int ok = from >= 0 && to >= 0 && copy_flushed(from, to);
  if (from >= 0) close(from);
  if (to >= 0 && close(to) != 0) ok = 0;
  unlink(old_name);
  ok = ok && link(target, old_name) == 0 && rename(new_name, target) == 0;
  int dir_fd = open(dirname(directory), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = ok && dir_fd >= 0 && fsync(dir_fd) == 0;
  if (dir_fd >= 0) close(dir_fd);
  return ok;
}

// The answer: a redirect's size of bytes from the same block, in one write (it is small).
static int write_answer(size_t size) {
  if (size > sizeof block) size = sizeof block;
  memset(block, 'x', size);
  return write_all(1, block, size);
}

int main(int argc, char** argv) {
  if (argc != 3 || !replace(argv[1])) return 1;
  return write_answer(strtoul(argv[2], NULL, 10)) ? 0 : 1;
}

/* durable_replace.c: the least a durable replacement of a text file does, and then the page
 * of the answer: lock out other writers (flock on a lock file beside it), read the file,
 * write its content to a new file beside it, flush that to disk, keep the previous file
 * under a second name by a hard link, rename the new file over the old one, flush the
 * directory, and write a static page of the program's size.
 *
 *   durable_replace FILE PAGE_BYTES
 *
 * The content is written back unchanged, so that every run leaves the same file. A page
 * larger than a pipe goes through a pipe made larger first, as the programs do.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

static const char header[] = "Content-type: text/html\r\n\r\n";

static int write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, data, length);
    if (written <= 0) return 0;
    data += written;
    length -= (size_t)written;
  }
  return 1;
}

static char* read_whole(const char* name, size_t* length) {
  int fd = open(name, O_RDONLY);
  if (fd < 0) return NULL;
  size_t capacity = 1 << 16, used = 0;
  char* data = malloc(capacity);
  ssize_t got;
  while (data && (got = read(fd, data + used, capacity - used)) > 0) {
    used += (size_t)got;
    if (used == capacity) data = realloc(data, capacity *= 2);
  }
  close(fd);
  *length = used;
  return data;
}

static int replace(const char* target) {
  char new_name[4096], old_name[4096], directory[4096], lock_name[4096];
  snprintf(lock_name, sizeof lock_name, "%s.bench-lock", target);
  int lock = open(lock_name, O_RDWR | O_CREAT, 0660);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) return 0;
  snprintf(new_name, sizeof new_name, "%s.bench-new", target);
  snprintf(old_name, sizeof old_name, "%s.bench-old", target);
  snprintf(directory, sizeof directory, "%s", target);
  size_t length = 0;
  char* content = read_whole(target, &length);
  if (!content) return 0;
  int fd = open(new_name, O_WRONLY | O_CREAT | O_TRUNC, 0660);
  int ok = fd >= 0 && write_all(fd, content, length) && fsync(fd) == 0;
  if (fd >= 0 && close(fd) != 0) ok = 0;
  free(content);
  unlink(old_name);
  ok = ok && link(target, old_name) == 0 && rename(new_name, target) == 0;
  int dir_fd = open(dirname(directory), O_RDONLY | O_DIRECTORY);
  ok = ok && dir_fd >= 0 && fsync(dir_fd) == 0;
  if (dir_fd >= 0) close(dir_fd);
  return ok;
}

// The page: the header and filler from one small block, written as it fills the pipe.
static int write_page(size_t size) {
  static char block[64 * 1024];
  memset(block, 'x', sizeof block);
  if (size < sizeof header - 1) size = sizeof header - 1;
  if (size > sizeof block) fcntl(1, F_SETPIPE_SZ, 1024 * 1024);
  if (!write_all(1, header, sizeof header - 1)) return 0;
  size -= sizeof header - 1;
  while (size > 0) {
    size_t part = size < sizeof block ? size : sizeof block;
    if (!write_all(1, block, part)) return 0;
    size -= part;
  }
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 3 || !replace(argv[1])) return 1;
  return write_page(strtoul(argv[2], NULL, 10)) ? 0 : 1;
}

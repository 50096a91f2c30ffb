/* index_lister.c: the least work of a new-message check that finds nothing new: the files
 * that say what was dealt with read once as bytes, the directory listed, and a stat of each
 * index file (*.idx, any case) in it.
 *
 *   index_lister DIRECTORY [FILE...]
 *
 * Why it is the floor: a check must look at every index file to learn that none is new or
 * changed, and a stat is the least look that tells a file rewritten in place or replaced
 * (size, modification time, inode); reading an index is only needed for one that changed.
 * What was dealt with, and each index's signature at the last check, live in files of their
 * own (the notifier's state, and the judged recordings, without which a run cannot know that
 * no recording waits to be judged): each FILE is read to its end once, through one static
 * block, and nothing of it is parsed. The directory is listed with getdents64 on a descriptor
 * of our own (no fstat from opendir), each index stat'ed by fstatat beside it, no name is
 * copied or sorted, and nothing is written back.
 *
 * Writes a plain-text header and the number of index files looked at.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static char block[64 * 1024];

static int is_index_name(const char* name) {
  size_t length = strlen(name);
  return name[0] != '.' && length > 4 && strcasecmp(name + length - 4, ".idx") == 0;
}

static void read_through(int directory_fd, const char* name) {
  int fd = openat(directory_fd, name, O_RDONLY);
  if (fd < 0) return;
  while (read(fd, block, sizeof block) > 0) {
  }
  close(fd);
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int directory_fd = open(argv[1], O_RDONLY | O_DIRECTORY);
  if (directory_fd < 0) return 1;
  for (int file = 2; file < argc; ++file) read_through(directory_fd, argv[file]);
  long files = 0;
  for (;;) {
    long count = getdents64(directory_fd, block, sizeof block);
    if (count <= 0) break;
    for (long at = 0; at < count;) {
      const struct dirent64* entry = (const struct dirent64*)(block + at);
      at += entry->d_reclen;
      if (!is_index_name(entry->d_name)) continue;
      struct stat info;
      if (fstatat(directory_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) ++files;
    }
  }
  close(directory_fd);
  printf("Content-Type: text/plain\r\n\r\n%ld\r\n", files);
  return 0;
}

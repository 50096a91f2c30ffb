/* index_reader.c: the least work behind a calls list or a call count: list one directory
 * and read every index file (*.idx, any case) in it to its end.
 *
 *   index_reader DIRECTORY
 *
 * Writes a plain-text header and the number of index files read.
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

static int is_index_name(const char* name) {
  size_t length = strlen(name);
  return name[0] != '.' && length > 4 && strcasecmp(name + length - 4, ".idx") == 0;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int directory_fd = open(argv[1], O_RDONLY | O_DIRECTORY);
  DIR* directory = directory_fd < 0 ? NULL : fdopendir(directory_fd);
  if (!directory) return 1;
  char buffer[4096];
  long files = 0;
  struct dirent* entry;
  while ((entry = readdir(directory)) != NULL) {
    if (!is_index_name(entry->d_name)) continue;
    int fd = openat(directory_fd, entry->d_name, O_RDONLY);
    if (fd < 0) continue;
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    close(fd);
    ++files;
  }
  closedir(directory);
  printf("Content-Type: text/plain\r\n\r\n%ld\r\n", files);
  return 0;
}

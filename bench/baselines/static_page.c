/* static_page.c: the least a CGI program can do: write a fixed answer and end.
 *
 *   static_page TEXT       writes TEXT as it stands (the caller puts the CR LF in)
 *   static_page            writes an HTML header and filler up to BENCH_PAGE_BYTES bytes
 *                          in all, for a web server that starts it without arguments
 */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char header[] = "Content-type: text/html\r\n\r\n";

static void write_all(const char* data, size_t length) {
  while (length > 0) {
    ssize_t written = write(1, data, length);
    if (written <= 0) exit(1);
    data += written;
    length -= (size_t)written;
  }
}

int main(int argc, char** argv) {
  if (argc > 1) {
    write_all(argv[1], strlen(argv[1]));
    return 0;
  }
  const char* size_text = getenv("BENCH_PAGE_BYTES");
  size_t size = size_text ? strtoul(size_text, NULL, 10) : 0;
  if (size < sizeof header - 1) size = sizeof header - 1;
  char* page = malloc(size);
  if (!page) return 1;
  memcpy(page, header, sizeof header - 1);
  memset(page + sizeof header - 1, 'x', size - (sizeof header - 1));
  write_all(page, size);
  return 0;
}

/* send_file.c: the least work behind playing a recording: a header, then the file sent to
 * standard output by the kernel with sendfile, as the program sends it.
 *
 *   send_file FILE [HEADER]    writes HEADER as it stands (the caller puts the CR LF in)
 */
#include <fcntl.h>
#include <string.h>
#include <sys/sendfile.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (argc > 2) {
    size_t length = strlen(argv[2]);
    if (write(1, argv[2], length) != (ssize_t)length) return 1;
  }
  int input = open(argv[1], O_RDONLY);
  if (input < 0) return 1;
  ssize_t sent;
  while ((sent = sendfile(1, input, NULL, 1 << 20)) > 0) {
  }
  return sent == 0 ? 0 : 1;
}

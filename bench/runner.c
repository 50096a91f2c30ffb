/* runner.c: runs a program and its baseline interleaved, the way a web server starts a CGI
 * program, and prints the median time ratio and the peak memory of each.
 *
 *   runner [--reps N] [--min-reps N] [--max-seconds S] [--expect TEXT]... [--reject TEXT]...
 *          [--stderr FILE] -- [NAME=VALUE]... PROGRAM [ARG]... --- [NAME=VALUE]... BASELINE
 * [ARG]...
 *
 * Each command gets exactly the NAME=VALUE pairs before its path as its environment (a web
 * server passes nothing else), /dev/null as standard input, and a pipe as standard output
 * that the runner reads to its end and discards. The time of one run is the whole process:
 * from the spawn to the reaped exit. Only ratios count on a shared machine, so every pair
 * runs back to back, alternating which of the two goes first, and the result is the median
 * of the per-pair ratios.
 *
 * A warm-up run of each command comes first; its output must contain every --expect text
 * and no --reject text (so that a login form is never timed as a page), and both must
 * exit with code 0.
 *
 * Output, one line: median_ratio min_ratio max_ratio program_median_s baseline_median_s
 * program_peak_kib baseline_peak_kib program_bytes baseline_bytes pairs
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { max_markers = 16, max_pairs = 1000, buffer_size = 1 << 16 };

struct command {
  char** argv; /* argv[0] is the path */
  char** envp;
};

struct markers {
  const char* expect[max_markers];
  int expect_count;
  const char* reject[max_markers];
  int reject_count;
};

/* What one run measured. */
struct run_result {
  double seconds;
  long peak_kib;
  long long bytes;
};

static void fail(const char* message, const char* detail) {
  fprintf(stderr, "runner: %s%s%s\n", message, detail ? ": " : "", detail ? detail : "");
  exit(2);
}

static double now_seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Splits "[NAME=VALUE]... PATH [ARG]..." in place; the words end at a NULL. */
static struct command parse_command(char** words) {
  struct command command;
  int env_count = 0;
  while (words[env_count] && words[env_count][0] != '/' && strchr(words[env_count], '='))
    ++env_count;
  if (!words[env_count]) fail("a command needs an absolute program path", NULL);
  command.envp = calloc((size_t)env_count + 1, sizeof(char*));
  if (!command.envp) fail("out of memory", NULL);
  memcpy(command.envp, words, (size_t)env_count * sizeof(char*));
  command.argv = words + env_count;
  return command;
}

/* Marks each marker found in the chunk; carry holds the tail of the previous chunk so that
 * a marker split between two reads is still found. */
struct marker_scan {
  const struct markers* markers;
  int expect_found[max_markers];
  int reject_found[max_markers];
  char carry[512];
  size_t carry_length;
};

static void scan_list(const char* data, size_t length, const char* const* list, int count,
                      int* found) {
  for (int i = 0; i < count; ++i)
    if (!found[i] && memmem(data, length, list[i], strlen(list[i]))) found[i] = 1;
}

static void scan_chunk(struct marker_scan* scan, const char* data, size_t length) {
  static char joined[sizeof scan->carry + buffer_size];
  memcpy(joined, scan->carry, scan->carry_length);
  memcpy(joined + scan->carry_length, data, length);
  size_t total = scan->carry_length + length;
  scan_list(joined, total, scan->markers->expect, scan->markers->expect_count, scan->expect_found);
  scan_list(joined, total, scan->markers->reject, scan->markers->reject_count, scan->reject_found);
  scan->carry_length = total < sizeof scan->carry ? total : sizeof scan->carry;
  memmove(scan->carry, joined + total - scan->carry_length, scan->carry_length);
}

static struct run_result run_once(const struct command* command, int stderr_fd,
                                  struct marker_scan* scan) {
  static char buffer[buffer_size];
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) fail("pipe", strerror(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  if (stderr_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stderr_fd, 2);

  struct run_result result = {0, 0, 0};
  double start = now_seconds();
  pid_t child;
  int spawned = posix_spawn(&child, command->argv[0], &actions, NULL, command->argv, command->envp);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) fail(strerror(spawned), command->argv[0]);

  for (;;) {
    ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail("read", strerror(errno));
    if (got == 0) break;
    result.bytes += got;
    if (scan) scan_chunk(scan, buffer, (size_t)got);
  }
  close(pipe_fds[0]);

  int status;
  struct rusage usage;
  while (wait4(child, &status, 0, &usage) < 0)
    if (errno != EINTR) fail("wait4", strerror(errno));
  result.seconds = now_seconds() - start;
  result.peak_kib = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "runner: %s ended with status %d\n", command->argv[0], status);
    exit(3);
  }
  return result;
}

static void warm_up(const struct command* command, const struct markers* markers, int stderr_fd) {
  struct marker_scan scan;
  memset(&scan, 0, sizeof scan);
  scan.markers = markers;
  run_once(command, stderr_fd, &scan);
  int missing = 0;
  for (int i = 0; i < markers->expect_count; ++i)
    if (!scan.expect_found[i]) {
      fprintf(stderr, "runner: %s: output lacks \"%s\"\n", command->argv[0], markers->expect[i]);
      missing = 1;
    }
  for (int i = 0; i < markers->reject_count; ++i)
    if (scan.reject_found[i]) {
      fprintf(stderr, "runner: %s: output holds \"%s\"\n", command->argv[0], markers->reject[i]);
      missing = 1;
    }
  if (missing) exit(4);
}

static int compare_doubles(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double median(double* values, int count) {
  qsort(values, (size_t)count, sizeof *values, compare_doubles);
  return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

static long max_long(long a, long b) { return a > b ? a : b; }

int main(int argc, char** argv) {
  int reps = 20, min_reps = 3;
  double max_seconds = 20;
  const char* stderr_path = NULL;
  struct markers markers;
  memset(&markers, 0, sizeof markers);

  int i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    const char* value = i + 1 < argc ? argv[i + 1] : NULL;
    if (!value) fail("option without value", argv[i]);
    if (!strcmp(argv[i], "--reps"))
      reps = atoi(value);
    else if (!strcmp(argv[i], "--min-reps"))
      min_reps = atoi(value);
    else if (!strcmp(argv[i], "--max-seconds"))
      max_seconds = atof(value);
    else if (!strcmp(argv[i], "--stderr"))
      stderr_path = value;
    else if (!strcmp(argv[i], "--expect") && markers.expect_count < max_markers)
      markers.expect[markers.expect_count++] = value;
    else if (!strcmp(argv[i], "--reject") && markers.reject_count < max_markers)
      markers.reject[markers.reject_count++] = value;
    else
      fail("unknown option", argv[i]);
    ++i;
  }
  if (i >= argc) fail("usage: runner [options] -- PROGRAM... --- BASELINE...", NULL);
  if (reps < 1 || reps > max_pairs) fail("--reps must be 1 to 1000", NULL);
  if (min_reps > reps) min_reps = reps;

  char** words = argv + i + 1;
  int separator = 0;
  while (words[separator] && strcmp(words[separator], "---") != 0) ++separator;
  if (!words[separator]) fail("the baseline command must follow ---", NULL);
  words[separator] = NULL;
  struct command program = parse_command(words);
  struct command baseline = parse_command(words + separator + 1);

  int stderr_fd = -1;
  if (stderr_path) {
    stderr_fd = open(stderr_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (stderr_fd < 0) fail(strerror(errno), stderr_path);
  }

  struct markers none;
  memset(&none, 0, sizeof none);
  warm_up(&program, &markers, stderr_fd);
  warm_up(&baseline, &none, stderr_fd);

  static double ratios[max_pairs], program_times[max_pairs], baseline_times[max_pairs];
  long program_peak = 0, baseline_peak = 0;
  long long program_bytes = 0, baseline_bytes = 0;
  double deadline = now_seconds() + max_seconds;
  int pairs = 0;
  while (pairs < reps && (pairs < min_reps || now_seconds() < deadline)) {
    struct run_result p, b;
    if (pairs % 2 == 0) {
      p = run_once(&program, stderr_fd, NULL);
      b = run_once(&baseline, stderr_fd, NULL);
    } else {
      b = run_once(&baseline, stderr_fd, NULL);
      p = run_once(&program, stderr_fd, NULL);
    }
    program_times[pairs] = p.seconds;
    baseline_times[pairs] = b.seconds;
    ratios[pairs] = p.seconds / b.seconds;
    program_peak = max_long(program_peak, p.peak_kib);
    baseline_peak = max_long(baseline_peak, b.peak_kib);
    program_bytes = p.bytes;
    baseline_bytes = b.bytes;
    ++pairs;
  }

  double median_ratio = median(ratios, pairs);
  double min_ratio = ratios[0], max_ratio = ratios[pairs - 1]; /* sorted by median() */
  printf("%.4f %.4f %.4f %.6f %.6f %ld %ld %lld %lld %d\n", median_ratio, min_ratio, max_ratio,
         median(program_times, pairs), median(baseline_times, pairs), program_peak, baseline_peak,
         program_bytes, baseline_bytes, pairs);
  return 0;
}

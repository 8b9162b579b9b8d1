/* The least file work a compiler writing the same files must do: reads
 * "name size" lines from standard input, writes each file of that size as
 * DIR/name.tmp on THREADS threads, then renames every one to DIR/name, one
 * after another, as kelvarn does. Prints the seconds taken.
 *
 * usage: fsfloor DIR THREADS < listing */
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

struct file {
  char path[4096];
  long size;
};

static struct file* files;
static size_t count;
static atomic_size_t next;
static char* text;

static void* writer(void* unused) {
  (void)unused;
  char tmp[4200];
  for (size_t i; (i = atomic_fetch_add(&next, 1)) < count;) {
    snprintf(tmp, sizeof tmp, "%s.tmp", files[i].path);
    int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, text, (size_t)files[i].size) != files[i].size || close(fd) != 0) {
      perror(tmp);
      exit(1);
    }
  }
  return NULL;
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: fsfloor DIR THREADS < listing\n");
    return 2;
  }
  const int threads = atoi(argv[2]) > 0 ? atoi(argv[2]) : 1;
  size_t room = 1024;
  long largest = 0;
  files = malloc(room * sizeof *files);
  char name[1024];
  long size;
  while (scanf("%1023s %ld", name, &size) == 2) {
    if (count == room) files = realloc(files, (room *= 2) * sizeof *files);
    snprintf(files[count].path, sizeof files[count].path, "%s/%s", argv[1], name);
    files[count].size = size;
    if (size > largest) largest = size;
    ++count;
  }
  text = malloc((size_t)largest + 1);
  memset(text, 'x', (size_t)largest + 1);
  const double start = now();
  pthread_t pool[256];
  const int n = threads > 256 ? 256 : threads;
  for (int t = 1; t < n; ++t) pthread_create(&pool[t], NULL, writer, NULL);
  writer(NULL);
  for (int t = 1; t < n; ++t) pthread_join(pool[t], NULL);
  char tmp[4200];
  for (size_t i = 0; i < count; ++i) {
    snprintf(tmp, sizeof tmp, "%s.tmp", files[i].path);
    if (renameat2(AT_FDCWD, tmp, AT_FDCWD, files[i].path, RENAME_NOREPLACE) != 0) {
      perror(tmp);
      return 1;
    }
  }
  printf("%.3f\n", now() - start);
  return 0;
}

// stat(2) of one path in a loop: the ceiling for the runtime's stat calls per second.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: stat_loop PATH COUNT\n");
    return 2;
  }
  long count = atol(argv[2]);
  struct stat st;
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (long i = 0; i < count; i++) {
    if (stat(argv[1], &st) != 0) {
      perror("stat");
      return 1;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                   static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  printf("%.0f\n", static_cast<double>(count) / seconds);
  return 0;
}

// Runs a program as a fresh process and reports its peak resident memory and wall time:
//   run_measured FD PROGRAM [ARG...]
// writes "<peak KiB> <seconds>\n" to descriptor FD once PROGRAM has ended, and exits with 0 when
// PROGRAM exited with 0. The kernel counts, as a child's peak, the memory of the process it was
// forked from up to its exec; forked from this small program rather than from a bench, the peak
// is the program's own.
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: run_measured FD PROGRAM [ARG...]\n");
    return 2;
  }
  const int out = atoi(argv[1]);
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    close(out);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds =
      double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
  dprintf(out, "%ld %.6f\n", usage.ru_maxrss, seconds);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

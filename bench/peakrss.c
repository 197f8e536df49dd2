/* Runs a program and writes the peak resident memory of that one process
   (VmHWM, in KiB) to a file, read at its exit while the program is stopped
   under ptrace. The programs it starts in turn are neither traced nor
   counted. The kernel's own figure for a child, the ru_maxrss that wait4
   reports, holds the memory of the process that started it as it was
   before it ran the program, and so says more of the benchmark's Python
   than of the program.

   Usage: peakrss OUTPUT PROGRAM [ARGUMENT...]
   Ends with the program's status (or 128 and its signal). */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

/* VmHWM of process `pid` in KiB, or -1. */
static long PeakKib(pid_t pid) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* status = fopen(path, "r");
  if (status == NULL) return -1;
  long kib = -1;
  while (fgets(line, sizeof line, status) != NULL) {
    if (strncmp(line, "VmHWM:", 6) == 0) kib = strtol(line + 6, NULL, 10);
  }
  fclose(status);
  return kib;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: peakrss OUTPUT PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, NULL, NULL) != 0) _exit(127);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status;
  /* The stop after the program has been loaded. */
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return 2;
  if (ptrace(PTRACE_SETOPTIONS, child, NULL, (void*)(long)(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL)) != 0)
    return 2;
  long peak = -1;
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_CONT, child, NULL, (void*)(long)deliver) != 0) return 2;
    if (waitpid(child, &status, 0) != child) return 2;
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    deliver = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peak = PeakKib(child);
    } else if (WIFSTOPPED(status)) {
      deliver = WSTOPSIG(status); /* a signal for the program: passed on */
    }
  }
  FILE* out = fopen(argv[1], "w");
  if (out == NULL || fprintf(out, "%ld\n", peak) < 0 || fclose(out) != 0) return 2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/* What a self-extracting peer needs around it to give the show, at the
   least cost: runs the extractor given (or none), then starts the show's
   three programs one after another, waiting for each, and deletes the nine
   files the show deletes, all without a shell. It is the fair lower bound
   for a peer, and with --bare the bare start of the three programs that
   every show pays.

   Usage: driver EXTRACTOR [ARGUMENT...]   extract, run, delete
          driver --bare                    run only (the files are there) */
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static const char* const Programs[] = {"./EIGHT.EXE", "./READER.EXE", "./82.EXE"};
static const char* const Removed[] = {"EIGHT.EXE", "82.EXE",     "READER.EXE", "TEXT.PAS", "CLEAR.COM",
                                      "THICK.COM", "NORMAL.COM", "AMB2.COM",   "R7.BIN"};

/* Starts argv[0] and waits for it; its status, or -1. */
static int Run(char* const argv[]) {
  pid_t child;
  if (posix_spawn(&child, argv[0], NULL, NULL, argv, environ) != 0) return -1;
  int status;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: driver EXTRACTOR [ARGUMENT...] | driver --bare\n");
    return 2;
  }
  int bare = strcmp(argv[1], "--bare") == 0;
  if (!bare && Run(argv + 1) != 0) return 1;
  for (size_t i = 0; i < sizeof Programs / sizeof Programs[0]; i++) {
    char* program[] = {(char*)Programs[i], NULL};
    if (Run(program) != 0) return 1;
  }
  if (bare) return 0;
  for (size_t i = 0; i < sizeof Removed / sizeof Removed[0]; i++) {
    if (unlink(Removed[i]) != 0) return 1;
  }
  return 0;
}

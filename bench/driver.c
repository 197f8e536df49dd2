/* What a self-extracting peer needs around it to give the show, at the
   least cost: runs the extractor given (or none), then starts the show's
   programs one after another, waiting for each, and deletes the files the
   show deletes, all without a shell. It is the fair lower bound for a
   peer, and with --bare the bare start of the programs that every show
   pays.

   More modes measure what a target rests on, not a peer: --files creates
   the members' names (empty) and removes those the show removes,
   the show's file operations on the folder alone; --scan reads
   the working folder once with getdents64, what one look for names that
   differ only in case costs, and --none only starts and ends, its twin
   without the read; --copy copies a file from a byte offset to its end, in pieces
   of 128 KiB with read and write, as the launcher's file layer moves member
   bytes, without the member store's 1024-byte piece in between.

   Usage: driver EXTRACTOR [ARGUMENT...]   extract, run, delete
          driver --bare                    run only (the files are there)
          driver --files                   create and remove the names only
          driver --scan | --none           read the folder once, or not
          driver --copy FROM OFFSET TO     copy in pieces of 128 KiB */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

/* The show's lists, Programs (each "./NAME"), Members and Removed, which
   bench/run.sh writes from the build's show_members. */
#include "show.h"

/* Starts argv[0] and waits for it; its status, or -1. */
static int Run(char* const argv[]) {
  pid_t child;
  if (posix_spawn(&child, argv[0], NULL, NULL, argv, environ) != 0) return -1;
  int status;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static char Buffer[128 * 1024];

/* Reads the working folder to its end with getdents64, into a buffer of
   32 KiB as the launcher does. */
static int Scan(void) {
  int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 1;
  ssize_t n;
  while ((n = getdents64(dir, Buffer, 32 * 1024)) > 0) {
  }
  close(dir);
  return n == 0 ? 0 : 1;
}

static int Copy(const char* from, const char* offset, const char* to) {
  int in = open(from, O_RDONLY | O_CLOEXEC);
  int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (in < 0 || out < 0 || lseek(in, strtoll(offset, NULL, 10), SEEK_SET) < 0) return 1;
  ssize_t n;
  while ((n = read(in, Buffer, sizeof Buffer)) > 0) {
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, Buffer + done, (size_t)(n - done));
      if (w <= 0) return 1;
      done += w;
    }
  }
  return n == 0 && close(out) == 0 ? 0 : 1;
}

static int Files(void) {
  for (size_t i = 0; i < sizeof Members / sizeof Members[0]; i++) {
    int fd = open(Members[i], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || close(fd) != 0) return 1;
  }
  for (size_t i = 0; i < sizeof Removed / sizeof Removed[0]; i++) {
    if (unlink(Removed[i]) != 0) return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: driver EXTRACTOR [ARGUMENT...] | --bare | --files | --scan | --none | --copy FROM OFFSET TO\n");
    return 2;
  }
  if (strcmp(argv[1], "--scan") == 0) return Scan();
  if (strcmp(argv[1], "--none") == 0) return 0;
  if (strcmp(argv[1], "--files") == 0) return Files();
  if (strcmp(argv[1], "--copy") == 0) return argc == 5 ? Copy(argv[2], argv[3], argv[4]) : 2;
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

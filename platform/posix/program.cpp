// Starting a carried program and waiting for it, on POSIX systems.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/platform.h"
#include "platform/posix/posix.h"

extern char** environ;

namespace {

enum : int32_t { PathSize = 2 + 256 };

char ProgramPath[PathSize];

}  // namespace

int32_t ProgramRun(const uint8_t* name, int32_t length) {
  // "./" keeps the name from being looked up along PATH.
  ProgramPath[0] = '.';
  ProgramPath[1] = '/';
  int32_t error = ResolveName(name, length, ProgramPath + 2);
  if (error != 0) return error;
  // The console's text comes before the program's; a failure to write it
  // stops the launcher here like any other console failure (platform.h).
  Check(ConsoleFlush());

  // As system() does: while the program runs, Ctrl-C and Ctrl-\ reach it
  // and not the launcher, which goes on when it ends. The program gets back
  // the actions the launcher was started with: the default, unless they
  // were ignored already. The same holds for the file-size signal, which
  // the launcher ignores for itself.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldInterrupt, oldQuit;
  sigaction(SIGINT, &ignore, &oldInterrupt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  if (oldInterrupt.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
  if (oldQuit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
  if (!FileSizeSignalIgnoredAtStart) sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  char* argv[] = {ProgramPath, nullptr};
  pid_t child;
  int spawnError = posix_spawn(&child, ProgramPath, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (spawnError == 0) {
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The program may have left the terminal in any colour.
    ConsoleForgetColour();
  }
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return spawnError == 0 ? 0 : ErrorFromErrno(spawnError);
}

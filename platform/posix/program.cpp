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
char* ProgramArguments[] = {ProgramPath, nullptr};
// What a start and a wait need, kept here rather than on the stack.
struct sigaction Ignore, OldInterrupt, OldQuit;
posix_spawnattr_t Attributes;
sigset_t Defaults;
pid_t Child;
int Status;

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
  // were ignored already. The same holds for the file-size and pipe
  // signals, which the launcher ignores for itself.
  Ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &Ignore, &OldInterrupt);
  sigaction(SIGQUIT, &Ignore, &OldQuit);

  posix_spawnattr_init(&Attributes);
  sigemptyset(&Defaults);
  if (OldInterrupt.sa_handler != SIG_IGN) sigaddset(&Defaults, SIGINT);
  if (OldQuit.sa_handler != SIG_IGN) sigaddset(&Defaults, SIGQUIT);
  for (int signal = 1; signal < 32; signal++) {
    if (RestoresSignal(signal)) sigaddset(&Defaults, signal);
  }
  posix_spawnattr_setsigdefault(&Attributes, &Defaults);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGDEF);

  int spawnError = posix_spawn(&Child, ProgramPath, nullptr, &Attributes, ProgramArguments, environ);
  posix_spawnattr_destroy(&Attributes);
  if (spawnError == 0) {
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    // The program may have left the terminal in any colour.
    ConsoleForgetColour();
  }
  sigaction(SIGINT, &OldInterrupt, nullptr);
  sigaction(SIGQUIT, &OldQuit, nullptr);
  return spawnError == 0 ? 0 : ErrorFromErrno(spawnError);
}

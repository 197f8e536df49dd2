// Starting a carried program and waiting for it, on POSIX systems.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/platform.h"
#include "platform/posix/posix.h"

extern char** environ;

volatile sig_atomic_t StopSignal;

namespace {

enum : int32_t { PathSize = 2 + 256 };

char ProgramPath[PathSize];
char* const ProgramArguments[] = {ProgramPath, nullptr};
// What a start and a wait need, kept here rather than on the stack.
posix_spawnattr_t Attributes;
sigset_t Defaults;
siginfo_t Ended;
pid_t Child;
struct sigaction RunAction;

// The program that runs while the launcher waits; 0 at every other time.
volatile sig_atomic_t RunningProgram;

// SIGTERM and SIGHUP while a program runs: the launcher keeps the request
// and passes it on, so that the program ends first and the launcher can
// clean up after it.
void PassOn(int signal) {
  int savedErrno = errno;
  StopSignal = signal;
  if (RunningProgram > 0) kill(RunningProgram, signal);
  errno = savedErrno;
}

// While a program runs, as system() does, Ctrl-C and Ctrl-\ reach it and
// not the launcher, which goes on when it ends; a request to end is passed
// on (and the wait goes on after it). Before the next program and after the
// last, each has its default action again. Those ignored when the launcher
// started stay ignored.
void SetRunActions(bool running) {
  RunAction.sa_flags = SA_RESTART;
  for (int signal = 1; signal < 32; signal++) {
    if (!RestoresSignal(signal) || signal == SIGXFSZ || signal == SIGPIPE) continue;
    RunAction.sa_handler = !running ? SIG_DFL : signal == SIGINT || signal == SIGQUIT ? SIG_IGN : PassOn;
    sigaction(signal, &RunAction, nullptr);
  }
}

}  // namespace

int32_t ProgramRun(const uint8_t* name, int32_t length) {
  // "./" keeps the name from being looked up along PATH.
  ProgramPath[0] = '.';
  ProgramPath[1] = '/';
  int32_t error = FindEntry(name, length, ProgramPath + 2);
  if (error != 0) return error;
  // The console's text comes before the program's; a failure to write it
  // stops the launcher here like any other console failure (platform.h).
  Check(ConsoleFlush());

  SetRunActions(true);
  // The program starts with the default action of every signal the
  // launcher changes for itself.
  sigemptyset(&Defaults);
  for (int signal = 1; signal < 32; signal++) {
    if (RestoresSignal(signal)) sigaddset(&Defaults, signal);
  }
  posix_spawnattr_init(&Attributes);
  posix_spawnattr_setsigdefault(&Attributes, &Defaults);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGDEF);
  int spawnError = posix_spawn(&Child, ProgramPath, nullptr, &Attributes, ProgramArguments, environ);
  posix_spawnattr_destroy(&Attributes);
  if (spawnError == 0) {
    // A request that came before the program's id was known is passed on
    // here; one after it, by PassOn.
    RunningProgram = Child;
    if (StopSignal != 0) kill(Child, StopSignal);
    // Waited for without being reaped, so that its id cannot pass to
    // another process while a request may still be passed on to it. The
    // waits go on after PassOn (SA_RESTART); the others are ignored.
    waitid(P_PID, static_cast<id_t>(Child), &Ended, WEXITED | WNOWAIT);
    RunningProgram = 0;
    waitid(P_PID, static_cast<id_t>(Child), &Ended, WEXITED);
    // The program may have left the terminal in any colour.
    ConsoleForgetColour();
  }
  SetRunActions(false);
  return spawnError == 0 ? 0 : ErrorFromErrno(spawnError);
}

bool ProgramStopRequested() { return StopSignal != 0; }

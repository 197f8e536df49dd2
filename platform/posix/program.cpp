// Starting a carried program and waiting for it, on POSIX systems.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/posix.h"

extern char** environ;

volatile sig_atomic_t StopSignal;

namespace {

enum : int32_t { PathSize = 2 + 256 };

char ProgramPath[PathSize];
// The program's arguments, its path alone: set when it is started, so that
// the image holds no address to relocate.
char* ProgramArguments[2];
// What a start and a wait need, kept here rather than on the stack.
posix_spawnattr_t Attributes;
sigset_t Defaults;
siginfo_t Ended;
pid_t Child;
struct sigaction RunAction;

// The program that runs while the launcher waits; 0 at every other time.
volatile sig_atomic_t RunningProgram;

// A request to end may come to the launcher alone (kill PID), or to its
// whole process group (kill -PGID, a shell passing on its terminal's
// hangup), which holds the program too: then the program has it already,
// and must not get it a second time. Which way it came shows in the
// witness: a process of the group, forked once the first program has
// started, that does nothing but wait, and that SIGTERM, SIGHUP and
// SIGVTALRM, the launcher's question, end (their default actions). A
// request sent to the group reaches it with the launcher's copy, before the
// launcher can ask: the witness ends on the request, as the kernel takes
// the lower number first when both wait for it, or else on the question.
// Either way the answer takes no longer than it takes the witness to end.
// A hangup of the terminal the launcher leads reaches the launcher alone
// and is passed on.
pid_t Witness, Launcher;
siginfo_t WitnessEnd;

// Whether the witness ended on `signal`, asked as above; it is reaped then
// (a run has one witness to ask). A witness already gone, or one that has
// not ended after some 5 s (a machine too loaded to run it), tells
// nothing: the request is passed on.
bool WitnessSaw(int signal) {
  if (Witness > 0) kill(Witness, SIGVTALRM);
  for (int i = 0; Witness > 0 && i < 5000; i++) {
    WitnessEnd.si_pid = 0;
    waitid(P_PID, static_cast<id_t>(Witness), &WitnessEnd, WEXITED | WNOHANG);
    if (WitnessEnd.si_pid == Witness) {
      Witness = 0;
      return WitnessEnd.si_status == signal;
    }
    poll(nullptr, 0, 1);
  }
  return false;
}

// Whether the running program was given its request: one is enough.
volatile sig_atomic_t Answered;

// SIGTERM and SIGHUP while a program runs: the launcher keeps the request,
// and the program gets it once, so that it ends first and the launcher can
// clean up after it.
void PassOn(int signal) {
  int savedErrno = errno;
  StopSignal = signal;
  if (RunningProgram > 0 && !Answered) {
    Answered = 1;
    if (!WitnessSaw(signal)) kill(RunningProgram, signal);
  }
  errno = savedErrno;
}

// Starts the witness, once a run, as the first program has started (the
// fork then holds up no program's start: forked before it, the witness
// cost a show a fifth of its time); without one, every request is passed
// on. A request sent to the group between the program's start and the
// fork reaches no witness, and is passed on a second time. The witness
// holds none of the launcher's files, so that nothing waits on it for the
// end of a pipe, and it ends on a request sent to the group, when the
// launcher asks it, or once the launcher is gone. One for each program,
// each waited for as it went, cost a show more than all its file work.
void StartWitness() {
  if (Witness > 0) return;
  Launcher = getpid();
  // Held across the fork, with the other signals the launcher changes
  // (Defaults, just given to the program): what reaches the witness before
  // it has its own actions waits for them, and what reaches the launcher
  // meanwhile waits for the fork to be done.
  sigaddset(&Defaults, SIGVTALRM);
  sigprocmask(SIG_BLOCK, &Defaults, nullptr);
  Witness = fork();
  if (Witness == 0) {
    // The signals' own default actions, so that the kernel ends the witness
    // on the first it takes; Ctrl-C and Ctrl-\ stay ignored.
    RunAction.sa_handler = SIG_DFL;
    sigaction(SIGTERM, &RunAction, nullptr);
    sigaction(SIGHUP, &RunAction, nullptr);
    sigaction(SIGVTALRM, &RunAction, nullptr);
    sigprocmask(SIG_UNBLOCK, &Defaults, nullptr);
    for (int fd = 0; fd < 3; fd++) close(fd);
    while (kill(Launcher, 0) == 0) poll(nullptr, 0, 1000);
    _exit(0);
  }
  sigprocmask(SIG_UNBLOCK, &Defaults, nullptr);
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
  ProgramArguments[0] = ProgramPath;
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
  // A request that came before the program starts leaves it unstarted.
  bool stopped = StopSignal != 0;
  int spawnError = stopped ? 0 : posix_spawn(&Child, ProgramPath, nullptr, &Attributes, ProgramArguments, environ);
  posix_spawnattr_destroy(&Attributes);
  if (!stopped && spawnError == 0) {
    StartWitness();
    // A request that came while the program was being started is answered
    // here; one after it, by PassOn.
    RunningProgram = Child;
    if (StopSignal != 0) PassOn(StopSignal);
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

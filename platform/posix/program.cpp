// Starting a carried program and waiting for it, on POSIX systems.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/posix.h"

extern char** environ;

volatile sig_atomic_t StopSignal;

namespace {

// The action of SIGINT and SIGQUIT while the programs run: the launcher
// takes no notice of them, and unlike an ignored signal's, the action is
// not passed on to the programs, which the system gives the default action
// as it runs them.
void Disregard(int) {}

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
// The signals the witness waits for.
sigset_t Awaited;

// The program that runs while the launcher waits; 0 at every other time.
volatile sig_atomic_t RunningProgram;

// A request to end may come to the launcher alone (kill PID), or to its
// whole process group (kill -PGID, a shell passing on its terminal's
// hangup), which holds the program too: then the program has it already,
// and must not get it a second time. Which way it came shows in the
// witness: a process of the group, started before the first program, that
// does nothing but wait for SIGTERM, SIGHUP and SIGVTALRM, the launcher's
// question, and ends on the first it takes (linux/witness.cpp). A request
// sent to the group reaches it with the launcher's copy, before the
// launcher can ask: the witness ends on the request, as it takes the lower
// number first when both wait for it, or else on the question. A hangup of
// the terminal the launcher leads reaches the launcher alone and is passed
// on. Where no witness could be started (the user's processes at their
// limit), no request is passed on: one sent to the group has reached the
// program, and one sent to the launcher alone ends it once the program has
// ended. The witness lives as long as the launcher, which ends it on every
// way out (EndWitness).
enum : pid_t { NoWitness = -1 };
pid_t Witness;
siginfo_t WitnessEnd;

// Whether the witness ended on `signal`, asked as above; it is gone then
// (a run has one witness to ask).
bool WitnessSaw(int signal) {
  EndWitness();
  return WitnessEnd.si_status == signal;
}

// Whether the running program was given its request: one is enough.
volatile sig_atomic_t Answered;

// What PassOn's look at the program found, apart from the wait's record.
siginfo_t Looked;

// Whether `program` is still a child of the launcher, running or ended but
// not yet waited for, so that its id names no other process: the wait that
// collects it may have done so just before the handler ran.
bool StillChild(pid_t program) {
  return waitid(P_PID, static_cast<id_t>(program), &Looked, WEXITED | WNOHANG | WNOWAIT) == 0;
}

// SIGTERM and SIGHUP while a program runs: the launcher keeps the request,
// and the program gets it once, so that it ends first and the launcher can
// clean up after it.
void PassOn(int signal) {
  int savedErrno = errno;
  StopSignal = signal;
  if (RunningProgram > 0 && !Answered && StillChild(RunningProgram)) {
    Answered = 1;
    // Witness is never 0 here: it is started before the program.
    if (Witness > 0 && !WitnessSaw(signal)) kill(RunningProgram, signal);
  }
  errno = savedErrno;
}

// Starts the witness, once a run, before the first program (while no
// witness was started: Witness is 0), so that a
// request to the group at any time a program runs reaches it too. It waits
// for the requests the launcher takes, not for one that stays ignored (a
// hangup under nohup), and for the question. It is started before the
// launcher gives a program's signals their run actions, so that a copy of
// the launcher finds them as they were when the launcher started.
void StartWitness() {
  sigemptyset(&Awaited);
  sigaddset(&Awaited, SIGVTALRM);
  if (RestoresSignal(SIGHUP)) sigaddset(&Awaited, SIGHUP);
  if (RestoresSignal(SIGTERM)) sigaddset(&Awaited, SIGTERM);
  Witness = StartWitnessProcess(&Awaited);
  if (Witness < 0) Witness = NoWitness;
}

}  // namespace

// The question ends it as surely as SIGKILL would, and unlike SIGKILL it
// ends only the witness where a checker of memory use runs it as a thread.
void EndWitness() {
  if (Witness <= 0) return;
  kill(Witness, SIGVTALRM);
  waitid(P_PID, static_cast<id_t>(Witness), &WitnessEnd, WEXITED);
  Witness = NoWitness;
}

namespace {

// While the programs run, as system() does, Ctrl-C and Ctrl-\ reach them
// and not the launcher, which goes on when one ends; a request to end is
// passed on (and the wait goes on after it). The actions are set before
// the first program and kept until the last has ended (ProgramsDone); then
// each has its default action again. Those ignored when the launcher
// started stay ignored. They are set with the witness's start, once.
void SetRunActions(bool running) {
  RunAction.sa_flags = SA_RESTART;
  for (int signal = 1; signal < 32; signal++) {
    if (!RestoresSignal(signal) || signal == SIGXFSZ || signal == SIGPIPE) continue;
    RunAction.sa_handler = !running ? SIG_DFL : signal == SIGINT || signal == SIGQUIT ? Disregard : PassOn;
    sigaction(signal, &RunAction, nullptr);
  }
}

}  // namespace

void ProgramsDone() {
  if (Witness != 0) SetRunActions(false);
}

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

  if (Witness == 0) {
    StartWitness();
    SetRunActions(true);
  }
  // The program starts with the default action of every signal the
  // launcher changes for itself. SIGINT's and SIGQUIT's handler, which does
  // nothing, the system resets as it runs the program; the others are
  // reset in the child first: those ignored, and the stop requests, whose
  // handler must not run there, where it shares the launcher's memory.
  sigemptyset(&Defaults);
  for (int signal = 1; signal < 32; signal++) {
    if (RestoresSignal(signal) && signal != SIGINT && signal != SIGQUIT) sigaddset(&Defaults, signal);
  }
  posix_spawnattr_init(&Attributes);
  posix_spawnattr_setsigdefault(&Attributes, &Defaults);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSIGDEF);
  // A request that came before the program starts leaves it unstarted.
  bool stopped = StopSignal != 0;
  int spawnError = 0;
  // At the limit of processes the witness may have taken the place the
  // program needs: the program comes first.
  for (bool again = !stopped; again;) {
    spawnError = posix_spawn(&Child, ProgramPath, nullptr, &Attributes, ProgramArguments, environ);
    again = spawnError == EAGAIN && Witness > 0;
    if (again) EndWitness();
  }
  posix_spawnattr_destroy(&Attributes);
  if (!stopped && spawnError == 0) {
    // A request that came while the program was being started is answered
    // here; one after it, by PassOn.
    RunningProgram = Child;
    if (StopSignal != 0) PassOn(StopSignal);
    // The wait goes on after PassOn (SA_RESTART); the other signals are
    // ignored. A request that comes as the wait collects the program goes
    // to no other process: PassOn looks whether it is still a child.
    waitid(P_PID, static_cast<id_t>(Child), &Ended, WEXITED);
    RunningProgram = 0;
    // The program may have left the terminal in any colour.
    ConsoleForgetColour();
  }
  return spawnError == 0 ? 0 : ErrorFromErrno(spawnError);
}

bool ProgramStopRequested() { return StopSignal != 0; }

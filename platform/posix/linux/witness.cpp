// The stop-request witness's process, on Linux: a clone that shares the
// launcher's memory (no copy of its pages to make, nor to fault in again
// afterwards), on a small static stack, as the lean run-time starts
// programs; where the system refuses that (an emulator of another
// architecture), a copy, as fork makes. It shares the launcher's folder and
// table of files too, as a checker of memory use runs such a clone only
// so. The kernel ends it with the launcher.
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/posix/posix.h"

namespace {

// The witness's stack: it makes a few system calls and nothing else.
alignas(16) uint8_t WitnessStack[1024];
// Every signal, and the launcher's mask, while the witness starts.
sigset_t All, Held;
// The launcher's process id, which the witness's parent is while the
// launcher runs.
pid_t Launcher;

// In the witness. It shares the launcher's memory, so it writes nothing
// there, runs none of the launcher's handlers (it starts with every signal
// blocked), and makes no call that sets errno. It ends on the first of the
// signals of `awaited` it takes, the lowest number first of those pending,
// with that number as its status.
int Watch(void* awaited) {
  // Ended by the kernel as the launcher ends, however it ends (from here
  // on: the launcher ends it on its own ways out).
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A launcher that ended before that was asked for has no death to
  // signal: its witness has a new parent then, and goes at once.
  if (getppid() != Launcher) return 0;
  return sigwaitinfo(static_cast<const sigset_t*>(awaited), nullptr);
}

}  // namespace

pid_t StartWitnessProcess(const sigset_t* awaited) {
  void* argument = const_cast<sigset_t*>(awaited);
  // Held across the start, so that the witness starts with every signal
  // blocked, and what reaches the launcher meanwhile waits for the start to
  // be done.
  sigfillset(&All);
  sigprocmask(SIG_SETMASK, &All, &Held);
  Launcher = getpid();
  pid_t id = clone(Watch, WitnessStack + sizeof WitnessStack, CLONE_VM | CLONE_FS | CLONE_FILES | SIGCHLD, argument);
  if (id < 0) id = clone(Watch, WitnessStack + sizeof WitnessStack, SIGCHLD, argument);
  sigprocmask(SIG_SETMASK, &Held, nullptr);
  return id;
}

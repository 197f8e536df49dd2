// The stop-request witness's process, on Linux: a clone that shares the
// launcher's memory (no copy of its pages to make, nor to fault in again
// afterwards), on a small static stack, as the lean run-time starts
// programs; where the system refuses a process that shares memory without
// being a thread (an emulator of another architecture, a checker of memory
// use), a copy, as fork makes. The kernel ends it with the launcher.
#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/posix/posix.h"

namespace {

// The witness's stack: it makes a few system calls and nothing else.
alignas(16) uint8_t WitnessStack[1024];
pid_t Launcher;

// In the witness. It shares the launcher's memory, so it writes nothing
// there, runs none of the launcher's handlers (it starts with every signal
// blocked), and makes no call that sets errno. It ends on the first of the
// signals of `awaited` it takes, the lowest number first of those pending,
// with that number as its status.
int Watch(void* awaited) {
  // A witness whose launcher ended before it was told to end with it ends
  // at once.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != Launcher) return 0;
  return sigwaitinfo(static_cast<const sigset_t*>(awaited), nullptr);
}

}  // namespace

pid_t StartWitnessProcess(const sigset_t* awaited) {
  Launcher = getpid();
  void* argument = const_cast<sigset_t*>(awaited);
  pid_t id = clone(Watch, WitnessStack + sizeof WitnessStack, CLONE_VM | CLONE_FS | CLONE_FILES | SIGCHLD, argument);
  if (id < 0 && errno == EINVAL) id = clone(Watch, WitnessStack + sizeof WitnessStack, SIGCHLD, argument);
  return id;
}

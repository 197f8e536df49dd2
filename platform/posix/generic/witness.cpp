// The stop-request witness's process, on a system without a folder of its
// own here: a copy of the launcher, as fork makes. Such a system has no call
// that ends a child with its parent, so the witness looks once a second
// whether the launcher still runs, and ends when it does not.
#include <signal.h>
#include <unistd.h>

#include "platform/posix/posix.h"

pid_t StartWitnessProcess(const sigset_t* awaited) {
  pid_t launcher = getpid();
  pid_t id = fork();
  if (id != 0) return id;
  // In the witness, every signal blocked as the launcher left them. SIGALRM
  // is taken only as the time to look for the launcher again.
  sigset_t taken = *awaited;
  sigaddset(&taken, SIGALRM);
  for (;;) {
    alarm(1);
    int signal = 0;
    if (sigwait(&taken, &signal) != 0) _exit(0);
    if (signal != SIGALRM) _exit(signal);
    if (getppid() != launcher) _exit(0);
  }
}

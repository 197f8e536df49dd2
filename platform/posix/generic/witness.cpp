// The stop-request witness's process on a system without a folder of its
// own here, in POSIX calls alone: a copy of the launcher made by fork. Such
// a system has no call that ends a child with its parent: on the
// launcher's ways out the launcher ends it, and one whose launcher was
// ended otherwise finds it gone within a second.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "platform/posix/posix.h"

namespace {

pid_t Launcher;
struct sigaction Ignore;
sigset_t Held;

}  // namespace

pid_t StartWitnessProcess(const sigset_t* awaited) {
  Launcher = getpid();
  // Held across the fork: what reaches the witness before it is ready
  // waits for it, and what reaches the launcher meanwhile waits for the
  // fork to be done.
  sigprocmask(SIG_BLOCK, awaited, &Held);
  pid_t id = fork();
  if (id == 0) {
    // Ctrl-C and Ctrl-\, which reach the whole group, leave it alone. The
    // awaited signals have their default actions here, the launcher's as
    // it started (a request the launcher takes) or the question's, so that
    // the kernel ends it on the first it takes, the lower number first.
    Ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &Ignore, nullptr);
    sigaction(SIGQUIT, &Ignore, nullptr);
    sigprocmask(SIG_SETMASK, &Held, nullptr);
    for (int fd = 0; fd < 3; fd++) close(fd);
    while (kill(Launcher, 0) == 0) poll(nullptr, 0, 1000);
    _exit(0);
  }
  sigprocmask(SIG_SETMASK, &Held, nullptr);
  return id;
}

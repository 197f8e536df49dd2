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
struct sigaction Default;

}  // namespace

pid_t StartWitnessProcess(const sigset_t* awaited) {
  Launcher = getpid();
  // The launcher holds every signal across the fork: what reaches the
  // witness before it is ready waits for it, and what reaches the launcher
  // meanwhile waits for the fork to be done.
  pid_t id = fork();
  if (id == 0) {
    // The awaited signals get their default actions and nothing else
    // reaches it, Ctrl-C and Ctrl-\ of the whole group included, so that
    // the kernel ends it on the first it takes, the lower number first.
    for (int signal = 1; signal < 32; signal++) {
      if (sigismember(awaited, signal) == 1) sigaction(signal, &Default, nullptr);
    }
    sigprocmask(SIG_UNBLOCK, awaited, nullptr);
    for (int fd = 0; fd < 3; fd++) close(fd);
    while (kill(Launcher, 0) == 0) poll(nullptr, 0, 1000);
    _exit(0);
  }
  return id;
}

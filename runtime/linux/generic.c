/* The call of the POSIX platform that the generic Linux system-call table
   (arm64, riscv64) has only in another form: poll, as ppoll with its
   timeout in milliseconds made a time span (none: no timeout). Linked into
   the lean images of these architectures. */
#define _GNU_SOURCE /* ppoll */
#include <poll.h>
#include <time.h>

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  if (timeout < 0) return ppoll(fds, count, 0, 0);
  /* Static, as isatty's record. A timeout comes only from the waits of the
     stop-request witness: the launcher's, in a handler that no other of
     them interrupts, and the witness's own, in a process of its own. */
  static struct timespec span;
  span.tv_sec = timeout / 1000;
  span.tv_nsec = (long)(timeout % 1000) * 1000000;
  return ppoll(fds, count, &span, 0);
}

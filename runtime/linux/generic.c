/* The call of the POSIX platform that the generic Linux system-call table
   (arm64, riscv64) has only in another form: poll, as ppoll with its
   timeout in milliseconds made a time span (none: no timeout). Linked into
   the lean images of these architectures. */
#define _GNU_SOURCE /* ppoll */
#include <poll.h>
#include <time.h>

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  struct timespec span;
  span.tv_sec = timeout / 1000;
  span.tv_nsec = (long)(timeout % 1000) * 1000000;
  return ppoll(fds, count, timeout < 0 ? 0 : &span, 0);
}

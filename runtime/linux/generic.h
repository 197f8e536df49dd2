/* The plain system calls of the lean run-time on the generic Linux table,
   which arm64 and riscv64 share, as CALL(function, number): each stub
   passes its arguments on unchanged, in the registers the kernel reads
   them from, and returns -1 with errno set, as the C library's function
   does, where the kernel returns a negated error number. fstatat is the kernel's newfstatat.
   Not among them: open, access and unlink, which the table does not have;
   each architecture's stubs make them of openat (56), faccessat (48) and
   unlinkat (35) from the working directory (AT_FDCWD, -100), moving the
   arguments up by one; poll is made of ppoll in generic.c. Nor waitid (95), the system call of that name
   without a usage record: the stubs clear its fifth argument; nor
   sigwaitinfo, rt_sigtimedwait (137) without a time limit. */
#ifndef RUNTIME_LINUX_GENERIC_H
#define RUNTIME_LINUX_GENERIC_H

#define GENERIC_CALLS(CALL) \
  CALL(read, 63)            \
  CALL(write, 64)           \
  CALL(close, 57)           \
  CALL(fstat, 80)           \
  CALL(lseek, 62)           \
  CALL(fcntl, 25)           \
  CALL(getdents64, 61)      \
  CALL(fstatat, 79)         \
  CALL(getpid, 172)         \
  CALL(getppid, 173)        \
  CALL(prctl, 167)          \
  CALL(kill, 129)           \
  CALL(ppoll, 73)

#endif

/* The few C-library functions the POSIX platform calls, on raw Linux
   system calls, for the lean images: each does what the C library's
   function of that name does for the arguments the platform passes, sets
   errno the same way, and nothing more. The platform's sources are
   compiled against the system's headers unchanged; this file provides the
   definitions behind them, on every architecture. What differs between
   them lives in <architecture>/: the system-call stubs (read, write and the
   other plain calls, in arch.c), the entry, clone, the kernel's record of a signal action (arch.h); the calls of
   the generic system-call table of arm64 and riscv64 are listed once in
   generic.h. Linked only into the lean images, and optimised with the
   program; what only the compiler calls is in start.c and memory.c. */
#define _GNU_SOURCE /* clone and its flags */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "arch.h"

char** environ;

/* errno: one thread, one variable, which the stubs of arch.c set. */
__attribute__((visibility("hidden"))) int ErrorNumber;

int* __errno_location(void) { return &ErrorNumber; }

int isatty(int fd) {
  /* Static, as nothing else runs meanwhile: no frame to protect. */
  static struct termios modes;
  long result = SystemCall(SYS_ioctl, fd, TCGETS, &modes);
  if (result == 0) return 1;
  ErrorNumber = (int)-result;
  return 0;
}

char* getenv(const char* name) {
  for (char** entry = environ; *entry; entry++) {
    const char* a = name;
    const char* b = *entry;
    while (*a && *a == *b) a++, b++;
    if (*a == 0 && *b == '=') return (char*)b + 1;
  }
  return 0;
}

void _exit(int status) {
  for (;;) SystemCall(SYS_exit_group, status, 0, 0);
}

/* --- Signals ---------------------------------------------------------------
   The kernel's record of an action (struct KernelAction, arch.h) differs
   from the C library's: a mask of 64 bits, and on some architectures a
   restorer, the code that returns from a handler through rt_sigreturn. */

static uint64_t SignalBit(int signal) { return (uint64_t)1 << (signal - 1); }

/* rt_sigaction with the kernel's records, either of them null, and
   rt_sigprocmask with 64-bit masks: one place for each, so that the
   compiler does not copy the call for every caller and case. */
__attribute__((noinline)) static long KernelSigaction(int signal, const struct KernelAction* set,
                                                      struct KernelAction* got) {
  return SystemCall4(SYS_rt_sigaction, signal, (long)set, (long)got, 8);
}

__attribute__((noinline)) static long KernelMask(int how, const uint64_t* mask, uint64_t* old) {
  return SystemCall4(SYS_rt_sigprocmask, how, (long)mask, (long)old, 8);
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
  /* Static, as isatty's record: the launcher changes no action from a
     handler, and nothing else runs meanwhile. */
  static struct KernelAction set, got;
  if (action != 0) {
    KernelActionSet(&set, action->sa_handler, (unsigned long)action->sa_flags, action->sa_mask.__val[0]);
  }
  long result = KernelSigaction(signal, action ? &set : 0, old ? &got : 0);
  if (result != 0) {
    ErrorNumber = (int)-result;
    return -1;
  }
  /* Only the first 64 bits of a mask mean anything to Linux, and only
     those are read back. */
  if (old != 0) {
    old->sa_handler = got.Handler;
    old->sa_flags = (int)KernelActionFlags(&got);
    old->sa_mask.__val[0] = got.Mask;
  }
  return 0;
}

/* Only the first 64 bits of a mask mean anything to Linux. */
int sigprocmask(int how, const sigset_t* set, sigset_t* old) {
  long result = KernelMask(how, set ? set->__val : 0, old ? old->__val : 0);
  if (result != 0) {
    ErrorNumber = (int)-result;
    return -1;
  }
  return 0;
}

int sigemptyset(sigset_t* set) {
  memset(set, 0, sizeof *set);
  return 0;
}

int sigfillset(sigset_t* set) {
  memset(set, 0xFF, sizeof *set);
  return 0;
}

/* The platform adds only signals that exist. */
int sigaddset(sigset_t* set, int signal) {
  set->__val[0] |= SignalBit(signal);
  return 0;
}

/* --- Starting programs ----------------------------------------------------- */

int posix_spawnattr_init(posix_spawnattr_t* attributes) {
  memset(attributes, 0, sizeof *attributes);
  return 0;
}

int posix_spawnattr_destroy(posix_spawnattr_t* attributes) {
  (void)attributes;
  return 0;
}

int posix_spawnattr_setflags(posix_spawnattr_t* attributes, short flags) {
  attributes->__flags = flags;
  return 0;
}

int posix_spawnattr_setsigdefault(posix_spawnattr_t* attributes, const sigset_t* defaults) {
  attributes->__sd = *defaults;
  return 0;
}

struct Spawn {
  const char* Path;
  char* const* Arguments;
  char* const* Environment;
  uint64_t Defaults; /* signals that get their default action */
  uint64_t Mask;     /* the signal mask the program starts with */
  int Error;         /* why the program could not be started */
};

/* The child's stack while it shares the parent's memory, until it runs
   the program. */
static _Alignas(16) unsigned char ChildStack[2048];

/* In the child: until it runs the program it shares the parent's memory,
   so it writes nothing but the error. Every signal is blocked on entry;
   those of the caller's defaults get their default action before the mask
   is restored. Unlike the C library's, it leaves the parent's other
   handlers in place, which the system resets as it runs the program: until
   then such a handler may run here, on the child's stack but in the
   parent's memory, so the caller names in its defaults every signal whose
   handler must not. */
static int SpawnChild(void* argument) {
  struct Spawn* spawn = argument;
  /* The default action, with no flags and no mask: all zero, on every
     architecture, so the child writes nothing to make it. */
  static const struct KernelAction Reset;
  for (int signal = 1; signal <= 64; signal++) {
    if (spawn->Defaults & SignalBit(signal)) KernelSigaction(signal, &Reset, 0);
  }
  KernelMask(SIG_SETMASK, &spawn->Mask, 0);
  spawn->Error = (int)-SystemCall(SYS_execve, spawn->Path, spawn->Arguments, spawn->Environment);
  return 127;
}

int posix_spawn(pid_t* child, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const arguments[], char* const environment[]) {
  (void)actions;
  struct Spawn spawn = {path, arguments, environment, 0, 0, 0};
  if (attributes != 0 && (attributes->__flags & POSIX_SPAWN_SETSIGDEF))
    spawn.Defaults = attributes->__sd.__val[0];
  uint64_t all = ~(uint64_t)0;
  KernelMask(SIG_SETMASK, &all, &spawn.Mask);
  /* The caller waits until the child runs the program or ends. */
  int id = clone(SpawnChild, ChildStack + sizeof ChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &spawn);
  KernelMask(SIG_SETMASK, &spawn.Mask, 0);
  if (id < 0) return ErrorNumber;
  if (spawn.Error != 0) {
    /* The child ended without running the program: collect it. */
    while (SystemCall4(SYS_wait4, id, 0, 0, 0) == -EINTR) {
    }
    return spawn.Error;
  }
  *child = (pid_t)id;
  return 0;
}

/* What the lean run-time's shared code (start.c, libc.c) takes from each
   architecture's arch.h, which includes this after its own definitions:
   SystemCall4(number, a, b, c, d), the raw system call; struct
   KernelAction, the kernel's record of a signal action, filled by
   KernelActionSet(action, handler, flags, mask) and read by
   KernelActionFlags(action); and what arch.c defines. */
#ifndef RUNTIME_LINUX_RUNTIME_H
#define RUNTIME_LINUX_RUNTIME_H

#define SystemCall(number, a, b, c) SystemCall4((number), (long)(a), (long)(b), (long)(c), 0)

/* Starts `run(argument)` in a new process that shares this one's memory and
   runs on `stack` (its top); the caller waits until that process runs
   another program or ends. Returns its id, or a negated error number
   (arch.c). */
long LinuxSpawnClone(void* stack, int (*run)(void*), void* argument);

#endif

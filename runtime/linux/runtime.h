/* What the lean run-time's shared code (start.c, libc.c) takes from each
   architecture's arch.h, which includes this after its own definitions:
   SystemCall4(number, a, b, c, d), the raw system call; struct
   KernelAction, the kernel's record of a signal action, filled by
   KernelActionSet(action, handler, flags, mask) and read by
   KernelActionFlags(action). arch.c defines the entry and the stubs of the
   C library's system calls, clone among them. */
#ifndef RUNTIME_LINUX_RUNTIME_H
#define RUNTIME_LINUX_RUNTIME_H

#define SystemCall(number, a, b, c) SystemCall4((number), (long)(a), (long)(b), (long)(c), 0)

#endif

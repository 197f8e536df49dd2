/* What the lean run-time needs to know of Linux on arm64: raw system calls
   (the number in x8, the arguments in x0 to x3, the result in x0; a result
   in -4095..-1 is a negated errno value) and the kernel's record of a
   signal action. A handler needs no restorer: without one the kernel
   returns from it through its own code. Included through the include path
   of the architecture's build; nothing outside runtime/linux/ includes
   this. */
#ifndef RUNTIME_LINUX_ARCH_H
#define RUNTIME_LINUX_ARCH_H

#include <stdint.h>

static inline long SystemCall4(long number, long a, long b, long c, long d) {
  register long x8 __asm__("x8") = number;
  register long x0 __asm__("x0") = a;
  register long x1 __asm__("x1") = b;
  register long x2 __asm__("x2") = c;
  register long x3 __asm__("x3") = d;
  __asm__ volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
  return x0;
}

struct KernelAction {
  void (*Handler)(int);
  unsigned long Flags;
  void (*Restorer)(void);
  uint64_t Mask;
};

static inline void KernelActionSet(struct KernelAction* action, void (*handler)(int), unsigned long flags,
                                   uint64_t mask) {
  action->Handler = handler;
  action->Flags = flags;
  action->Restorer = 0;
  action->Mask = mask;
}

static inline unsigned long KernelActionFlags(const struct KernelAction* action) { return action->Flags; }

#include "runtime/linux/runtime.h"

#endif

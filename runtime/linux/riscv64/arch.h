/* What the lean run-time needs to know of Linux on riscv64: raw system
   calls (the number in a7, the arguments in a0 to a3, the result in a0; a
   result in -4095..-1 is a negated errno value) and the kernel's record of
   a signal action, which has no restorer: the kernel returns from a handler
   through its own code. Included through the include path of the
   architecture's build; nothing outside runtime/linux/ includes this. */
#ifndef RUNTIME_LINUX_ARCH_H
#define RUNTIME_LINUX_ARCH_H

#include <stdint.h>

static inline long SystemCall4(long number, long a, long b, long c, long d) {
  register long a7 __asm__("a7") = number;
  register long a0 __asm__("a0") = a;
  register long a1 __asm__("a1") = b;
  register long a2 __asm__("a2") = c;
  register long a3 __asm__("a3") = d;
  __asm__ volatile("ecall" : "+r"(a0) : "r"(a7), "r"(a1), "r"(a2), "r"(a3) : "memory");
  return a0;
}

/* Spare is never read: it is room for the word more that qemu-user's
   riscv64 record has (a restorer), which it writes back in full. */
struct KernelAction {
  void (*Handler)(int);
  unsigned long Flags;
  uint64_t Mask;
  uint64_t Spare;
};

static inline void KernelActionSet(struct KernelAction* action, void (*handler)(int), unsigned long flags,
                                   uint64_t mask) {
  action->Handler = handler;
  action->Flags = flags;
  action->Mask = mask;
}

static inline unsigned long KernelActionFlags(const struct KernelAction* action) { return action->Flags; }

#include "runtime/linux/runtime.h"

#endif

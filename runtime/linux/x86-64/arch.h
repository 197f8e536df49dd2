/* What the lean run-time needs to know of Linux on x86-64: raw system
   calls (the number in rax, the arguments in rdi, rsi, rdx, r10; the kernel
   clobbers rcx and r11; a result in -4095..-1 is a negated errno value),
   the kernel's record of a signal action, whose handler needs a restorer,
   and the relocation the linker writes. Included through the include path
   of the architecture's build; nothing outside runtime/linux/ includes
   this. */
#ifndef RUNTIME_LINUX_ARCH_H
#define RUNTIME_LINUX_ARCH_H

#include <stdint.h>

static inline long SystemCall4(long number, long a, long b, long c, long d) {
  long result;
  register long r10 __asm__("r10") = d;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
                   : "rcx", "r11", "memory");
  return result;
}

struct KernelAction {
  void (*Handler)(int);
  unsigned long Flags;
  void (*Restorer)(void);
  uint64_t Mask;
};

#define KernelRestorerFlag 0x04000000

/* Returns from a handler (arch.c). */
void LinuxRestore(void);

static inline void KernelActionSet(struct KernelAction* action, void (*handler)(int), unsigned long flags,
                                   uint64_t mask) {
  action->Handler = handler;
  action->Flags = flags | KernelRestorerFlag;
  action->Restorer = LinuxRestore;
  action->Mask = mask;
}

static inline unsigned long KernelActionFlags(const struct KernelAction* action) {
  return action->Flags & ~(unsigned long)KernelRestorerFlag;
}

#include "runtime/linux/runtime.h"

#endif

/* Raw Linux x86-64 system calls: the number in rax, the arguments in rdi,
   rsi, rdx, r10; the kernel clobbers rcx and r11. A result in -4095..-1 is
   a negated errno value. Nothing outside runtime/linux/ includes this. */
#ifndef RUNTIME_LINUX_SYSCALL_H
#define RUNTIME_LINUX_SYSCALL_H

static inline long SystemCall4(long number, long a, long b, long c, long d) {
  long result;
  register long r10 __asm__("r10") = d;
  __asm__ volatile("syscall"
                   : "=a"(result)
                   : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
                   : "rcx", "r11", "memory");
  return result;
}

#define SystemCall(number, a, b, c) SystemCall4((number), (long)(a), (long)(b), (long)(c), 0)

#endif

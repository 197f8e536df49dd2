/* The lean run-time's code for Linux on x86-64 that C cannot say: the
   entry, the system-call stubs, the return from a signal handler, the
   clone that starts a process, and the memory functions the compiler
   calls, as the string instructions. */
#include <stddef.h>

#include "arch.h"

/* The entry: rsp is 16-byte aligned and points at argc. rbx keeps the
   stack pointer across LinuxStart; main's result ends the process. */
__asm__(
    ".pushsection .text._start,\"ax\",@progbits\n"
    ".globl _start\n"
    ".type _start,@function\n"
    "_start:\n"
    "  xor %ebp, %ebp\n"
    "  mov %rsp, %rbx\n"
    "  mov %rsp, %rdi\n"
    "  call LinuxStart\n"
    "  mov (%rbx), %edi\n"
    "  lea 8(%rbx), %rsi\n"
    "  call main\n"
    "  mov %eax, %edi\n"
    "  mov $231, %eax\n" /* exit_group */
    "  syscall\n"
    ".popsection\n");

/* The plain wrappers: each loads its call's number and joins the common
   tail, which moves the fourth argument where the kernel takes it and turns
   a negated error number into -1 with errno set, as the C library does.
   The arguments arrive in the registers the kernel reads them from; open
   and fcntl pass their optional third argument on as it came (the kernel
   ignores it where the flags or the command take none). waitid is the
   system call of that name without a usage record, sigwaitinfo
   rt_sigtimedwait without a time limit. */
#define WRAPPER(name, number) \
  ".globl " #name "\n.type " #name ",@function\n" #name ":\n  mov $" #number ", %eax\n  jmp 1f\n"
/* clang-format off */
__asm__(
    ".pushsection .text.LinuxSystemCalls,\"ax\",@progbits\n"
    WRAPPER(read, 0)
    WRAPPER(write, 1)
    WRAPPER(open, 2)
    WRAPPER(close, 3)
    WRAPPER(poll, 7)
    WRAPPER(fstat, 5)
    WRAPPER(lseek, 8)
    WRAPPER(access, 21)
    WRAPPER(fcntl, 72)
    WRAPPER(unlink, 87)
    WRAPPER(getdents64, 217)
    WRAPPER(fstatat, 262)
    WRAPPER(getpid, 39)
    WRAPPER(getppid, 110)
    WRAPPER(prctl, 157)
    WRAPPER(kill, 62)
    ".globl sigwaitinfo\n.type sigwaitinfo,@function\nsigwaitinfo:\n"
    "  xor %edx, %edx\n"
    "  push $8\n"
    "  pop %rcx\n"
    "  mov $128, %eax\n" /* rt_sigtimedwait */
    "  jmp 1f\n"
    ".globl waitid\n.type waitid,@function\nwaitid:\n"
    "  xor %r8d, %r8d\n"
    "  mov $247, %eax\n"
    "1:\n"
    "  mov %rcx, %r10\n"
    "  syscall\n"
    "3:\n"
    "  cmp $-4095, %rax\n"
    "  jae 2f\n"
    "  ret\n"
    "2:\n"
    "  neg %eax\n"
    "  mov %eax, ErrorNumber(%rip)\n"
    "  or $-1, %rax\n"
    "  ret\n"
    /* clone(run, stack, flags, argument): run and its argument on the new
       stack; the parent joins the tail, the child calls run and ends with
       its result (exit: this process alone, where it shares the memory). */
    ".globl clone\n.type clone,@function\nclone:\n"
    "  mov %rdi, -16(%rsi)\n"
    "  mov %rcx, -8(%rsi)\n"
    "  sub $16, %rsi\n"
    "  mov %edx, %edi\n"
    "  xor %edx, %edx\n"
    "  xor %r10d, %r10d\n"
    "  xor %r8d, %r8d\n"
    "  mov $56, %eax\n"
    "  syscall\n"
    "  test %rax, %rax\n"
    "  jnz 3b\n"
    "  pop %rax\n"
    "  pop %rdi\n"
    "  call *%rax\n"
    "  mov %eax, %edi\n"
    "  mov $60, %eax\n"
    "  syscall\n"
    ".popsection\n");
/* clang-format on */

/* rt_sigreturn, for KernelActionSet. */
/* clang-format off */
__asm__(
    ".pushsection .text.LinuxRestore,\"ax\",@progbits\n"
    ".globl LinuxRestore\n.hidden LinuxRestore\n"
    "LinuxRestore:\n"
    "  mov $15, %eax\n" /* rt_sigreturn */
    "  syscall\n"
    ".popsection\n");
/* clang-format on */


void* memcpy(void* target, const void* source, size_t count) {
  void* result = target;
  __asm__ volatile("rep movsb" : "+D"(target), "+S"(source), "+c"(count) : : "memory");
  return result;
}

void* memset(void* target, int value, size_t count) {
  void* result = target;
  __asm__ volatile("rep stosb" : "+D"(target), "+c"(count) : "a"(value) : "memory");
  return result;
}

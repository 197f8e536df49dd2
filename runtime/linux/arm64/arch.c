/* The lean run-time's code for Linux on arm64 that C cannot say: the
   entry and the system-call stubs, clone among them. */
#include "arch.h"
#include "runtime/linux/generic.h"

/* The entry: sp is 16-byte aligned and points at argc. x19 keeps the stack
   pointer across LinuxStart; main's result ends the process (exit_group).
   The thread register holds the canary's address before any C code runs,
   since on arm64 the stack protector finds the canary through it
   (cmake/linux.cmake), as a thread of its own address. */
__asm__(
    ".pushsection .text._start,\"ax\",%progbits\n"
    ".globl _start\n"
    ".type _start,%function\n"
    "_start:\n"
    "  mov x29, #0\n"
    "  mov x30, #0\n"
    "  adr x9, __stack_chk_guard\n"
    "  msr tpidr_el0, x9\n"
    "  mov x19, sp\n"
    "  mov x0, sp\n"
    "  bl LinuxStart\n"
    "  ldr w0, [x19]\n"
    "  add x1, x19, #8\n"
    "  bl main\n"
    "  mov x8, #94\n"
    "  svc #0\n"
    ".popsection\n");

/* The stubs of runtime/linux/generic.h: each puts its number in x8 and
   joins the common tail, which turns a negated error number into -1 with
   errno set. */
#define WRAPPER(name, number) \
  ".globl " #name "\n.type " #name ",%function\n" #name ":\n  mov x8, #" #number "\n  b 1f\n"
/* clang-format off */
__asm__(
    ".pushsection .text.LinuxSystemCalls,\"ax\",%progbits\n"
    GENERIC_CALLS(WRAPPER)
    ".globl open\n.type open,%function\nopen:\n"
    "  mov x3, x2\n"
    "  mov x2, x1\n"
    "  mov x1, x0\n"
    "  mov x0, #-100\n"
    "  mov x8, #56\n"
    "  b 1f\n"
    ".globl access\n.type access,%function\naccess:\n"
    "  mov x2, x1\n"
    "  mov x1, x0\n"
    "  mov x0, #-100\n"
    "  mov x8, #48\n"
    "  b 1f\n"
    ".globl unlink\n.type unlink,%function\nunlink:\n"
    "  mov x1, x0\n"
    "  mov x0, #-100\n"
    "  mov x2, #0\n"
    "  mov x8, #35\n"
    "  b 1f\n"
    ".globl sigwaitinfo\n.type sigwaitinfo,%function\nsigwaitinfo:\n"
    "  mov x2, #0\n"
    "  mov x3, #8\n"
    "  mov x8, #137\n" /* rt_sigtimedwait */
    "  b 1f\n"
    ".globl waitid\n.type waitid,%function\nwaitid:\n"
    "  mov x4, #0\n"
    "  mov x8, #95\n"
    "1:\n"
    "  svc #0\n"
    "3:\n"
    "  cmn x0, #4095\n"
    "  b.hs 2f\n"
    "  ret\n"
    "2:\n"
    "  neg w0, w0\n"
    "  adrp x1, ErrorNumber\n"
    "  str w0, [x1, :lo12:ErrorNumber]\n"
    "  mov x0, #-1\n"
    "  ret\n"
    /* clone(run, stack, flags, argument): run and its argument on the new
       stack; the parent joins the tail, the child calls run and ends with
       its result (exit: this process alone, where it shares the memory). */
    ".globl clone\n.type clone,%function\nclone:\n"
    "  stp x0, x3, [x1, #-16]!\n"
    "  mov x0, x2\n"
    "  mov x2, #0\n"
    "  mov x3, #0\n"
    "  mov x4, #0\n"
    "  mov x8, #220\n"
    "  svc #0\n"
    "  cbnz x0, 3b\n"
    "  ldp x1, x0, [sp], #16\n"
    "  blr x1\n"
    "  mov x8, #93\n"
    "  svc #0\n"
    ".popsection\n");

/* clang-format on */

/* The lean run-time's code for Linux on riscv64 that C cannot say: the
   entry and the system-call stubs, clone among them. */
#include "arch.h"
#include "runtime/linux/generic.h"

/* The entry: sp is 16-byte aligned and points at argc. s1 keeps the stack
   pointer across LinuxStart; main's result ends the process (exit_group). */
__asm__(
    ".pushsection .text._start,\"ax\",@progbits\n"
    ".globl _start\n"
    ".type _start,@function\n"
    "_start:\n"
    "  li s0, 0\n"
    "  li ra, 0\n"
    "  mv s1, sp\n"
    "  mv a0, sp\n"
    "  call LinuxStart\n"
    "  lw a0, 0(s1)\n"
    "  addi a1, s1, 8\n"
    "  call main\n"
    "  li a7, 94\n"
    "  ecall\n"
    ".popsection\n");

/* The stubs of runtime/linux/generic.h: each puts its number in a7 and
   joins the common tail, which turns a negated error number into -1 with
   errno set. */
#define WRAPPER(name, number) \
  ".globl " #name "\n.type " #name ",@function\n" #name ":\n  li a7, " #number "\n  j 1f\n"
/* clang-format off */
__asm__(
    ".pushsection .text.LinuxSystemCalls,\"ax\",@progbits\n"
    GENERIC_CALLS(WRAPPER)
    ".globl open\n.type open,@function\nopen:\n"
    "  mv a3, a2\n"
    "  mv a2, a1\n"
    "  mv a1, a0\n"
    "  li a0, -100\n"
    "  li a7, 56\n"
    "  j 1f\n"
    ".globl access\n.type access,@function\naccess:\n"
    "  mv a2, a1\n"
    "  mv a1, a0\n"
    "  li a0, -100\n"
    "  li a7, 48\n"
    "  j 1f\n"
    ".globl unlink\n.type unlink,@function\nunlink:\n"
    "  mv a1, a0\n"
    "  li a0, -100\n"
    "  li a2, 0\n"
    "  li a7, 35\n"
    "  j 1f\n"
    ".globl sigwaitinfo\n.type sigwaitinfo,@function\nsigwaitinfo:\n"
    "  li a2, 0\n"
    "  li a3, 8\n"
    "  li a7, 137\n" /* rt_sigtimedwait */
    "  j 1f\n"
    ".globl waitid\n.type waitid,@function\nwaitid:\n"
    "  li a4, 0\n"
    "  li a7, 95\n"
    "1:\n"
    "  ecall\n"
    "3:\n"
    "  li t0, -4096\n"
    "  bgtu a0, t0, 2f\n"
    "  ret\n"
    "2:\n"
    "  neg a0, a0\n"
    "  lla t0, ErrorNumber\n"
    "  sw a0, 0(t0)\n"
    "  li a0, -1\n"
    "  ret\n"
    /* clone(run, stack, flags, argument): run and its argument on the new
       stack; the parent joins the tail, the child calls run and ends with
       its result (exit: this process alone, where it shares the memory). */
    ".globl clone\n.type clone,@function\nclone:\n"
    "  addi a1, a1, -16\n"
    "  sd a0, 0(a1)\n"
    "  sd a3, 8(a1)\n"
    "  mv a0, a2\n"
    "  li a2, 0\n"
    "  li a3, 0\n"
    "  li a4, 0\n"
    "  li a7, 220\n"
    "  ecall\n"
    "  bnez a0, 3b\n"
    "  ld t0, 0(sp)\n"
    "  ld a0, 8(sp)\n"
    "  addi sp, sp, 16\n"
    "  jalr t0\n"
    "  li a7, 93\n"
    "  ecall\n"
    ".popsection\n");

/* clang-format on */

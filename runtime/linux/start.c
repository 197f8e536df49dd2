/* The process's first instructions on Linux x86-64, for an image without a
   C library: the image relocates itself, takes its stack-protector canary
   from the kernel's random bytes, makes its relocated data read-only, and
   then calls main(argc, argv). Linked only into the lean launcher image
   (runtime/linux/image.ld lays it out). */
#include <elf.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/syscall.h>

#include "runtime/linux/syscall.h"

extern char** environ;

/* The canary that -mstack-protector-guard=global compares; it lies in the
   data that becomes read-only once the image is set up. */
__attribute__((section(".data.rel.ro.guard"))) uintptr_t __stack_chk_guard;

/* Placed by image.ld. Hidden, so that code reaches them relative to itself
   before anything is relocated. */
#define LINKED(name) extern const char name[] __attribute__((visibility("hidden")))
LINKED(__executable_start);
LINKED(__relr_start);
LINKED(__relr_end);
LINKED(__relro_start);
LINKED(__relro_end);

enum { PageSize = 4096 };

/* Applies the image's relative relocations for the load address `base`,
   in the packed form: a word naming a place, then bitmaps of the 63 words
   after it. A static position-independent image has no other kind, and
   image.ld refuses to link one that needs relocations of the classic form. */
static void Relocate(uintptr_t base) {
  uintptr_t* where = 0;
  for (const uintptr_t* r = (const uintptr_t*)__relr_start; r < (const uintptr_t*)__relr_end; r++) {
    uintptr_t entry = *r;
    if ((entry & 1) == 0) {
      where = (uintptr_t*)(base + entry);
      *where++ += base;
      continue;
    }
    for (uintptr_t* p = where; (entry >>= 1) != 0; p++) {
      if (entry & 1) *p += base;
    }
    where += 63;
  }
}

/* Called by _start with the stack as the kernel left it: argc, the
   arguments, a null, the environment, a null, the auxiliary vector. Not
   protected itself: the canary it sets is not the one its own frame would
   hold. */
__attribute__((used, optimize("no-stack-protector"))) void LinuxStart(uintptr_t* stack) {
  uintptr_t base = (uintptr_t)__executable_start;
  Relocate(base);
  char** arguments = (char**)(stack + 1);
  char** environment = arguments + stack[0] + 1;
  environ = environment;
  char** entry = environment;
  while (*entry) entry++;
  for (const uintptr_t* aux = (const uintptr_t*)(entry + 1); aux[0] != AT_NULL; aux += 2) {
    /* Sixteen random bytes from the kernel; the low byte stays zero, as
       C libraries keep it, so that a string copy cannot reproduce it. */
    if (aux[0] == AT_RANDOM) __stack_chk_guard = *(const uintptr_t*)aux[1] & ~(uintptr_t)0xFF;
  }
  uintptr_t first = (uintptr_t)__relro_start & -(uintptr_t)PageSize;
  uintptr_t last = ((uintptr_t)__relro_end + PageSize - 1) & -(uintptr_t)PageSize;
  /* Nothing is written there again; a failure leaves it writable, which
     changes nothing that the program does. */
  SystemCall(SYS_mprotect, first, last - first, PROT_READ);
}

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

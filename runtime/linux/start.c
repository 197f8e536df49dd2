/* The start-up of a lean Linux image, on every architecture, for an image
   without a C library: the image relocates itself, takes its
   stack-protector canary from the kernel's random bytes and makes its
   relocated data read-only; then the architecture's entry (_start in
   <architecture>/arch.c) calls main(argc, argv). A frame whose canary was
   overwritten ends the process here too. Linked only into the lean
   images (runtime/linux/image.ld lays them out). */
#include <elf.h>
#include <signal.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/syscall.h>

#include "arch.h"
#include "runtime/linux/rela.h"

extern char** environ;

/* The canary that -mstack-protector-guard=global compares; it lies in the
   data that becomes read-only once the image is set up. */
__attribute__((section(".data.rel.ro.guard"))) uintptr_t __stack_chk_guard;

/* A corrupted stack frame: the process ends at once by SIGABRT, as the C
   library ends it. Here, outside the code optimised with the program,
   since only the compiler calls it. */
void __stack_chk_fail(void) {
  static const char message[] = "*** stack smashing detected ***: terminated\n";
  SystemCall(SYS_write, 2, message, sizeof message - 1);
  SystemCall(SYS_kill, SystemCall(SYS_getpid, 0, 0, 0), SIGABRT, 0);
  for (;;) SystemCall(SYS_exit_group, 127, 0, 0);
}

/* Placed by image.ld. Hidden, so that code reaches them relative to itself
   before anything is relocated. */
#define LINKED(name) extern const char name[] __attribute__((visibility("hidden")))
LINKED(__executable_start);
LINKED(__relro_start);
LINKED(__relro_end);

enum { PageSize = 4096 };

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

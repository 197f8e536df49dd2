/* The physical floor of a full show: the show's work in raw Linux system
   calls on x86-64 and nothing else, no C library, no start-up of its own.
   It opens the launcher file, creates each member exclusively (an entry
   left by the show before, a picture, is removed first, as a show must)
   and writes its bytes, read from the launcher file at the member's
   position in one piece, closes the file, starts the three programs one
   after another with vfork and waits for each, removes the nine files the
   show removes and writes one line.

   Usage: floor FILE NAME POSITION SIZE...   (the eleven members, as
          `ferrolith list --json` gives their positions in FILE) */
#include <stddef.h>

enum {
  Read = 0, Write = 1, Open = 2, Close = 3, Pread = 17, Vfork = 58, Execve = 59, Exit = 60, Wait4 = 61,
  Unlink = 87, ExitGroup = 231
};
enum { ReadOnly = 0, WriteOnly = 1, Create = 0100, Exclusive = 0200, Exists = 17 };

static long Call(long number, long a, long b, long c, long d) {
  long result;
  register long r10 __asm__("r10") = d;
  __asm__ volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10) : "rcx", "r11", "memory");
  return result;
}

static void Fail(void) { Call(ExitGroup, 1, 0, 0, 0); }

/* The child runs the program or ends; the parent goes on once it has. Both
   in one block, so that the child touches nothing of the parent's frame. */
static long Start(const char* path, char* const* argv, char* const* envp) {
  long pid;
  __asm__ volatile(
      "mov $58, %%eax\n"
      "syscall\n"
      "test %%rax, %%rax\n"
      "jnz 1f\n"
      "mov %1, %%rdi\n"
      "mov %2, %%rsi\n"
      "mov %3, %%rdx\n"
      "mov $59, %%eax\n"
      "syscall\n"
      "mov $127, %%edi\n"
      "mov $60, %%eax\n"
      "syscall\n"
      "1:\n"
      : "=&a"(pid)
      : "r"(path), "r"(argv), "r"(envp)
      : "rcx", "r11", "rdi", "rsi", "rdx", "memory");
  return pid;
}

static long Number(const char* text) {
  long n = 0;
  while (*text >= '0' && *text <= '9') n = n * 10 + (*text++ - '0');
  return n;
}

static int Executable(const char* name) {
  const char* dot = name;
  while (*dot && *dot != '.') dot++;
  return dot[0] == '.' && (dot[1] == 'E' || dot[1] == 'C');
}

static char Buffer[1 << 20];
/* The show's lists, Programs (each "./NAME") and Removed, which
   bench/run.sh writes from the launcher's own (Members is unused here: the
   members come with their positions on the command line). */
#include "show.h"
static const char Line[] = "done\n";

__attribute__((used)) void FloorMain(long* stack) {
  long argc = stack[0];
  char** argv = (char**)(stack + 1);
  char** envp = argv + argc + 1;
  long file = Call(Open, (long)argv[1], ReadOnly, 0, 0);
  if (file < 0) Fail();
  for (long i = 2; i + 2 < argc; i += 3) {
    const char* name = argv[i];
    long position = Number(argv[i + 1]), size = Number(argv[i + 2]);
    if (size > (long)sizeof Buffer || Call(Pread, file, (long)Buffer, size, position) != size) Fail();
    long mode = Executable(name) ? 0755 : 0644;
    long out = Call(Open, (long)name, WriteOnly | Create | Exclusive, mode, 0);
    if (out == -Exists) {
      Call(Unlink, (long)name, 0, 0, 0);
      out = Call(Open, (long)name, WriteOnly | Create | Exclusive, mode, 0);
    }
    if (out < 0 || Call(Write, out, (long)Buffer, size, 0) != size) Fail();
    Call(Close, out, 0, 0, 0);
  }
  Call(Close, file, 0, 0, 0);
  for (size_t i = 0; i < sizeof Programs / sizeof Programs[0]; i++) {
    char* args[] = {(char*)Programs[i], 0};
    long pid = Start(Programs[i], args, envp);
    if (pid < 0) Fail();
    Call(Wait4, pid, 0, 0, 0);
  }
  for (size_t i = 0; i < sizeof Removed / sizeof Removed[0]; i++) {
    if (Call(Unlink, (long)Removed[i], 0, 0, 0) != 0) Fail();
  }
  Call(Write, 1, (long)Line, sizeof Line - 1, 0);
  Call(ExitGroup, 0, 0, 0, 0);
}

__asm__(
    ".globl _start\n"
    "_start:\n"
    "  xor %ebp, %ebp\n"
    "  mov %rsp, %rdi\n"
    "  and $-16, %rsp\n"
    "  call FloorMain\n"
    "  hlt\n");

// The process entry of a program without a C run-time: sets the stack
// protector's guard, then calls the program's WindowsEntry.
#include <stdint.h>
#include <windows.h>

#include "runtime/windows/runtime.h"

// Compared by every function that the stack protector guards; set before
// the first of them runs and never changed afterwards. Zeroed data, so the
// image has no writable section in the file.
extern "C" uintptr_t __stack_chk_guard;
uintptr_t __stack_chk_guard;

// An address for the loader to relocate. Windows moves (ASLR) only an image
// that has base relocations, and a program may well need none: this one
// keeps the relocation directory in every program (image.ld keeps it).
extern "C" const void* const RelocatedAddress;
__attribute__((section(".rdata$relocated"))) const void* const RelocatedAddress = &RelocatedAddress;

namespace {

// Mixes what differs from process to process and from run to run without
// calling into the system: the time stamp counter, the process and thread
// ids from the thread's environment block, and where ASLR put the stack
// and the image.
__attribute__((no_stack_protector)) uintptr_t NewGuard(const void* stack) {
  uint64_t value = __builtin_ia32_rdtsc() * 0x9E3779B97F4A7C15u;
  // The thread's environment block holds the process id at gs:40h and the
  // thread id at gs:48h.
  uint64_t process, thread;
  asm("movq %%gs:0x40, %0" : "=r"(process));
  asm("movq %%gs:0x48, %0" : "=r"(thread));
  value ^= process << 32 | thread;
  value ^= reinterpret_cast<uintptr_t>(stack) * 0xBF58476D1CE4E5B9u;
  value ^= reinterpret_cast<uintptr_t>(&__stack_chk_guard) >> 12;
  value ^= value >> 31;
  // A zero byte first stops copies of strings that run over the guard.
  return static_cast<uintptr_t>(value & ~static_cast<uint64_t>(0xFF));
}

}  // namespace

// A guarded frame whose guard was overwritten: the stack is not to be
// trusted, so the process ends at once without running anything of its own,
// by the processor's fast-fail interrupt (the system's own way of reporting
// a stack buffer overrun).
extern "C" [[noreturn]] void __stack_chk_fail() {
  asm volatile("int $0x29" : : "c"(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE));
  __builtin_unreachable();
}

extern "C" __attribute__((no_stack_protector)) [[noreturn]] void WindowsStart() {
  int local;
  __stack_chk_guard = NewGuard(&local);
  WindowsEntry();
}

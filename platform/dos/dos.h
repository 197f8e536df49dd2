// What the DOS platform files share among themselves, and with the small DOS
// programs the project builds for its issues and tests: the software
// interrupts of DOS and the BIOS, and access to memory outside the
// program's own segment.
//
// Every DOS program of this project is a tiny-model MZ executable (see
// tiny.ld): code, data and stack share one segment, the one that starts with
// the program segment prefix, and CS = DS = ES = SS all hold it. The code is
// 32-bit code run in real mode (g++ -m16), so every pointer is an offset in
// that segment and must stay below 64 KiB.
//
// DOS reports a failure with the carry flag and an error number in AX. Those
// numbers are the program's own error numbers (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 6 invalid handle, ...), so
// this target has no mapping table: each call passes DOS's number through.
#ifndef PLATFORM_DOS_DOS_H
#define PLATFORM_DOS_DOS_H

#include <stdint.h>

#include "platform/platform.h"

// The 16-bit registers an interrupt takes and returns. DS and ES are the
// program's segment throughout.
struct DosRegisters {
  uint16_t ax, bx, cx, dx, si, di;
};

// INT 21h with `r`; `r` receives the registers as DOS leaves them. Returns
// true when DOS set the carry flag (a failure; AX holds the error number).
inline bool Int21(DosRegisters* r) {
  bool carry;
  asm volatile("int $0x21"
               : "=@ccc"(carry), "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx),
                 "+S"(r->si), "+D"(r->di)
               :
               : "memory");
  return carry;
}

// INT 10h with `r`. Some BIOSes destroy BP and DS in the scroll functions,
// so both are saved around the call.
inline void Int10(DosRegisters* r) {
  asm volatile("pushl %%ebp\n\tpushw %%ds\n\tint $0x10\n\tpopw %%ds\n\tpopl %%ebp"
               : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "+S"(r->si), "+D"(r->di)
               :
               : "memory", "cc");
}

// The 16-bit offset of `p` in the program's segment.
inline uint16_t Offset(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

// The program's segment (the segment of its program segment prefix).
inline uint16_t ProgramSegment() {
  uint16_t segment;
  asm volatile("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// Reads one byte at `segment`:`offset`, through FS (g++ has no far
// pointers; DS and ES stay the program's).
inline uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(value) : "r"(segment), "b"(offset));
  return value;
}

// Copies `count` bytes from `segment`:`offset` to `target` in the program's
// segment.
inline void CopyFromSegment(uint8_t* target, uint16_t segment, uint16_t offset, uint16_t count) {
  for (uint16_t i = 0; i < count; i++) target[i] = PeekByte(segment, static_cast<uint16_t>(offset + i));
}

// The program's entry, called by the start-up code (startup.cpp) with the
// segment registers and the stack set up and the static data zeroed. Each
// DOS program defines it; it ends the program with INT 21h function 4Ch.
extern "C" [[noreturn]] void DosEntry();

// Copies a counted name into `target` (`capacity` bytes), zero-terminated
// as DOS wants it. A zero byte would cut the name short and reach another
// file, so such a name, or one too long, is refused as DOS refuses a bad
// path.
inline int32_t CopyDosName(const uint8_t* name, int32_t length, char* target, int32_t capacity) {
  if (length >= capacity) return ErrorPathNotFound;
  for (int32_t i = 0; i < length; i++) {
    if (name[i] == 0) return ErrorPathNotFound;
    target[i] = static_cast<char>(name[i]);
  }
  target[length] = 0;
  return 0;
}

// Ends the program with exit code `status` (ERRORLEVEL).
[[noreturn]] inline void DosExit(uint8_t status) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | status)) : "memory");
  __builtin_unreachable();
}

// The ends of the program's parts, set by tiny.ld: the first byte after the
// static data, and the top of the stack (the end of the memory the program
// keeps).
extern "C" uint8_t DosBssStart[], DosBssEnd[], DosStackTop[];

#endif

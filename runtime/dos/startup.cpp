// The start-up code and the few run-time routines that every DOS program of
// this project needs: gcc calls memcpy, memmove, memset and memcmp for
// copies and comparisons of records even in freestanding code, and there is
// no C library to supply them. Only what any tiny-model program needs lives
// here.
#include <stddef.h>
#include <stdint.h>

#include "runtime/dos/dos.h"

// DOS starts the program with CS:IP and SS:SP from the MZ header, which
// tiny.ld writes so that both point into the program segment prefix's
// segment. The upper half of ESP must be zero, because the 32-bit code
// addresses the stack through ESP. DOS leaves the extra memory the header
// asks for (the static data, the stack and the data given back later) as it
// found it, so all of it is zeroed here before any C++ code runs; the stack
// holds nothing yet.
asm(R"(
  .section .text.start, "ax", @progbits
  .globl DosStart
DosStart:
  cld
  movw %cs, %ax
  movw %ax, %ds
  movw %ax, %es
  cli
  movw %ax, %ss
  movl $DosStackTop, %esp
  sti
  movl $DosBssStart, %edi
  movl $DosBlockEnd, %ecx
  subl %edi, %ecx
  xorl %eax, %eax
  rep stosb
  calll DosEntry
  .text
)");

extern "C" {

void* memcpy(void* target, const void* source, size_t count) {
  uint8_t* t = static_cast<uint8_t*>(target);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  for (size_t i = 0; i < count; i++) t[i] = s[i];
  return target;
}

void* memmove(void* target, const void* source, size_t count) {
  uint8_t* t = static_cast<uint8_t*>(target);
  const uint8_t* s = static_cast<const uint8_t*>(source);
  if (t < s) {
    for (size_t i = 0; i < count; i++) t[i] = s[i];
  } else {
    for (size_t i = count; i > 0; i--) t[i - 1] = s[i - 1];
  }
  return target;
}

void* memset(void* target, int value, size_t count) {
  uint8_t* t = static_cast<uint8_t*>(target);
  for (size_t i = 0; i < count; i++) t[i] = static_cast<uint8_t>(value);
  return target;
}

int memcmp(const void* a, const void* b, size_t count) {
  const uint8_t* x = static_cast<const uint8_t*>(a);
  const uint8_t* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < count; i++) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}
}

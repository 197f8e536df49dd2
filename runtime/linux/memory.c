/* The memory functions the compiler calls, byte by byte, for the lean
   images whose architecture has no string instructions (arm64, riscv64).
   Built with -fno-tree-loop-distribute-patterns, so that the loops are not
   turned into calls of themselves. */
#include <stddef.h>

void* memcpy(void* target, const void* source, size_t count) {
  unsigned char* to = target;
  const unsigned char* from = source;
  while (count--) *to++ = *from++;
  return target;
}

void* memset(void* target, int value, size_t count) {
  unsigned char* to = target;
  while (count--) *to++ = (unsigned char)value;
  return target;
}

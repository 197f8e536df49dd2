// The memory functions that the compiler calls for copies and clears of
// records (a counted string passed by value, a record set to zero). Built
// with -fno-tree-loop-distribute-patterns, so that these loops are not
// turned back into calls of themselves.
#include <stddef.h>

extern "C" {

void* memcpy(void* target, const void* source, size_t count) {
  unsigned char* t = static_cast<unsigned char*>(target);
  const unsigned char* s = static_cast<const unsigned char*>(source);
  for (size_t i = 0; i < count; i++) t[i] = s[i];
  return target;
}

void* memmove(void* target, const void* source, size_t count) {
  unsigned char* t = static_cast<unsigned char*>(target);
  const unsigned char* s = static_cast<const unsigned char*>(source);
  if (t < s) {
    for (size_t i = 0; i < count; i++) t[i] = s[i];
  } else {
    for (size_t i = count; i > 0; i--) t[i - 1] = s[i - 1];
  }
  return target;
}

void* memset(void* target, int value, size_t count) {
  unsigned char* t = static_cast<unsigned char*>(target);
  for (size_t i = 0; i < count; i++) t[i] = static_cast<unsigned char>(value);
  return target;
}

int memcmp(const void* a, const void* b, size_t count) {
  const unsigned char* x = static_cast<const unsigned char*>(a);
  const unsigned char* y = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < count; i++) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}
}

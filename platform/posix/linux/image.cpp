// Where the program image begins, on Linux: GNU ld's default scripts, and
// the lean image's runtime/linux/image.ld, define __executable_start at its
// first byte.
#include <stdint.h>

#include "platform/posix/posix.h"

extern "C" const char __executable_start[];

uintptr_t ImageStart() { return reinterpret_cast<uintptr_t>(__executable_start); }

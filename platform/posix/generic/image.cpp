// Where places in the failure line count from, on a system whose linker
// names no first byte of the image: this function's own address, a fixed
// point of the image wherever it is loaded. A place before it counts down
// from 0 (modulo 2^32), as distinct and as stable as any other.
#include <stdint.h>

#include "platform/posix/posix.h"

uintptr_t ImageStart() { return reinterpret_cast<uintptr_t>(&ImageStart); }

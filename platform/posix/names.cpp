// The POSIX platform's name rules, which the file layer, the system's folder
// read and the console share: names compared ignoring ASCII case, and
// copied.
#include <stdint.h>

#include "platform/posix/posix.h"

namespace {

uint8_t LowerAscii(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

}  // namespace

bool SameIgnoringCase(const char* a, const char* b) {
  for (;; a++, b++) {
    if (LowerAscii(static_cast<uint8_t>(*a)) != LowerAscii(static_cast<uint8_t>(*b))) return false;
    if (*a == 0) return true;
  }
}

void CopyName(char* target, const char* source) {
  while ((*target++ = *source++) != 0) {
  }
}

// What the DOS platform files share among themselves: names as DOS takes
// them. Nothing outside platform/dos/ includes this.
#ifndef PLATFORM_DOS_NAMES_H
#define PLATFORM_DOS_NAMES_H

#include <stdint.h>

#include "platform/platform.h"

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

#endif

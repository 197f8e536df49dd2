// What every target builds the same way from its own calls. Linked with
// each target's folder.
#include "platform/platform.h"

int32_t FileReadExact(FileHandle handle, uint8_t* buffer, int32_t count) {
  int32_t got;
  int32_t error = FileRead(handle, buffer, count, &got);
  if (error != 0) return error;
  return got < count ? ErrorReadShort : 0;
}

// What every target builds the same way from its own calls. Linked with
// each target's folder and with the in-memory platform of the tests.
#include "platform/common.h"

#include "platform/platform.h"

int32_t FileReadExact(FileHandle handle, uint8_t* buffer, int32_t count) {
  int32_t done = 0;
  // A read may bring fewer bytes than asked before the end, so only a read
  // that brings none ends the file early.
  while (done < count) {
    int32_t got;
    int32_t error = FileRead(handle, buffer + done, count - done, &got);
    if (error != 0) return error;
    if (got == 0) return ErrorReadShort;
    done += got;
  }
  return 0;
}

namespace {

// The walk of the command tail, in module state like every buffer of the
// launcher.
TailWalk Walk;

}  // namespace

int32_t CommandArgCount() {
  Walk = TailWalkStart(nullptr, 0);
  WalkCommandTail(&Walk);
  return Walk.Count;
}

int32_t CommandFirstArg(uint8_t* text, int32_t capacity) {
  Walk = TailWalkStart(text, capacity);
  WalkCommandTail(&Walk);
  return Walk.FirstLength;
}

TailWalk TailWalkStart(uint8_t* first, int32_t capacity) { return {0, false, first, capacity, 0}; }

void TailWalkByte(TailWalk* walk, uint8_t c) {
  bool delimiter = c <= 32;
  if (!delimiter && !walk->Inside) walk->Count++;
  walk->Inside = !delimiter;
  if (walk->Inside && walk->Count == 1 && walk->FirstLength < walk->Capacity) {
    walk->First[walk->FirstLength++] = c;
  }
}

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

int32_t FormatFailureLine(char* line, uint32_t error, uint16_t segment, uint16_t offset) {
  char* out = line;
  for (const char* head = FailureLineHead; *head;) *out++ = *head++;
  // A number above 999 is written whole: cut to three digits it would name
  // another error.
  int digits = 3;
  for (uint32_t rest = error / 1000; rest != 0; rest /= 10) digits++;
  for (int i = digits - 1; i >= 0; i--) {
    out[i] = static_cast<char>('0' + error % 10);
    error /= 10;
  }
  out += digits;
  // The place fills the zeros of the tail, four hexadecimal digits each.
  const char* tail = FailureLineTail;
  uint32_t place = static_cast<uint32_t>(segment) << 16 | offset;
  for (int i = 0; tail[i] != 0; i++) {
    char c = tail[i];
    if (c == '0') {
      c = "0123456789ABCDEF"[place >> 28];
      place <<= 4;
    }
    *out++ = c;
  }
  return static_cast<int32_t>(out - line);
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

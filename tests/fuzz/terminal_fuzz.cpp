// libFuzzer target: what a terminal sends the POSIX programs
// (issue/lib/terminal.h), with any bytes at any times, and the PC
// keyboard's codes (BiosKey, pager.h). The wait for the device attributes'
// answer ends within its bound, however the bytes come; the kept keys stay
// within their buffer; every byte is read at most once and every read
// ends, so a key is only ever one of the reader's keys or a character.
// A BIOS code with a character is that character.
//
// The input: a byte that says whether the answer is awaited first (odd),
// then pairs of bytes: a gap in milliseconds before the byte, and the
// byte.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "issue/lib/terminal.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "terminal_fuzz: %s\n", what);
  abort();
}

struct Timed {
  const uint8_t* Data;
  size_t Size;
  size_t At;       // the next pair
  int64_t Now;     // the clock
  int64_t Arrive;  // when the next byte arrives, from the clock of the last one read
  int64_t Reads;
};

int32_t Next(void* context, int32_t milliseconds) {
  Timed* t = static_cast<Timed*>(context);
  if (++t->Reads > 1000000) Fail("reads without end");
  if (milliseconds < 0) Fail("a wait without end");
  if (t->At + 1 >= t->Size) {
    t->Now += milliseconds;
    return -2;  // the terminal is gone
  }
  int64_t arrives = t->Arrive + t->Data[t->At];
  if (arrives > t->Now + milliseconds) {
    t->Now += milliseconds;
    return -1;
  }
  if (arrives > t->Now) t->Now = arrives;
  t->Arrive = t->Now;
  int32_t c = t->Data[t->At + 1];
  t->At += 2;
  return c;
}

int64_t Now(void* context) { return static_cast<Timed*>(context)->Now; }

void CheckKey(PagerKey key) {
  if (key < KeyOther || (key > KeyHeavy && key < KeyTyped) || key >= KeyTyped + 128) Fail("no key of the reader's");
}

void CheckKept(const TerminalKeys& kept) {
  if (kept.At < 0 || kept.At > kept.Count || kept.Count > TerminalKept) Fail("the kept keys out of their buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Timed timed = {data, size, 1, 0, 0, 0};
  TerminalInput input = {Next, Now, &timed};
  TerminalKeys kept = {};
  if (data[0] & 1) {
    TerminalSixel(input, &kept);
    // Past the bound, a sequence begun before it is still read to its end
    // (at most 64 bytes, each within the gap) or, broken, dropped with the
    // rest of its burst (at most 4096 bytes), so that no byte of an answer
    // is ever taken for a key.
    if (timed.Now > AnswerMilliseconds + FollowMilliseconds * (2 + 64 + 4096)) Fail("the answer awaited past its bound");
    CheckKept(kept);
  }
  for (;;) {
    PagerKey key;
    bool got;
    if (kept.At < kept.Count) {
      got = TerminalKeptKey(input, &kept, &key);
    } else {
      int32_t c = input.Next(input.Context, 1000);
      if (c == -2) break;
      got = TerminalKey(input, &kept, c, &key);
    }
    CheckKept(kept);
    if (got) CheckKey(key);
  }

  for (size_t i = 0; i + 1 < size; i += 2) {
    uint16_t code = static_cast<uint16_t>(data[i] | data[i + 1] << 8);
    PagerKey key = BiosKey(code);
    CheckKey(key);
    uint8_t character = data[i];
    if (character != 0 && character != 0xE0 && key != TypedKey(character)) Fail("a character taken for a key");
  }
  return 0;
}

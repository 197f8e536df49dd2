// Process entry and exit, the failure line and the command line of the DOS
// launcher. Only what real-mode DOS 3 and later offer lives here.
#include "platform/dos/dos.h"
#include "platform/platform.h"

namespace {

// The command tail in the program segment prefix: a length byte at 80h and
// up to 127 characters after it, ended by CR.
enum : uint16_t { CommandTailLength = 0x80, CommandTail = 0x81, CommandTailCapacity = 127 };

// Places in the failure line count from the program's first segment, the
// one that holds its program segment prefix.
uint16_t FirstSegment;

int32_t CommandTailSize() {
  int32_t n = PeekByte(FirstSegment, CommandTailLength);
  return n > CommandTailCapacity ? CommandTailCapacity : n;
}

uint8_t CommandTailByte(int32_t i) {
  return PeekByte(FirstSegment, static_cast<uint16_t>(CommandTail + i));
}

bool IsDelimiter(uint8_t c) { return c <= 32; }

char* PutHex(char* out, uint16_t value) {
  for (int i = 3; i >= 0; i--) {
    out[i] = "0123456789ABCDEF"[value & 15];
    value = static_cast<uint16_t>(value >> 4);
  }
  return out + 4;
}

[[noreturn]] void Fail(int32_t error, uint16_t segment, uint16_t offset) {
  char line[32];
  char* out = line;
  for (const char* s = "Runtime error "; *s; s++) *out++ = *s;
  uint32_t value = static_cast<uint32_t>(error);
  for (int i = 2; i >= 0; i--) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out += 3;
  for (const char* s = " at "; *s; s++) *out++ = *s;
  out = PutHex(out, segment);
  *out++ = ':';
  out = PutHex(out, offset);
  *out++ = '.';
  *out++ = '\r';
  *out++ = '\n';
  // Standard output through DOS, so the line follows a redirection; a
  // failure to write it changes nothing now.
  DosRegisters r = {0x4000, 1, static_cast<uint16_t>(out - line), Offset(line), 0, 0};
  (void)Int21(&r);
  DosExit(static_cast<uint8_t>(error));
}

}  // namespace

void DosEntry() {
  FirstSegment = ProgramSegment();
  // Keep the prefix, the image, the static data and the stack, and give
  // the rest of the block back before anything is started.
  DosRegisters r = {0x4A00, static_cast<uint16_t>((Offset(DosStackTop) + 15u) >> 4), 0, 0, 0, 0};
  Check(Int21(&r) ? r.ax : 0);
  ProgramMain();
  ProcessExit(0);
}

__attribute__((noinline)) void Check(int32_t error) {
  if (error == 0) return;
  // The code runs in one segment, so the caller's segment is CS and its
  // offset the return address.
  uint16_t offset = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
  Fail(error, static_cast<uint16_t>(ProgramSegment() - FirstSegment), offset);
}

void ProcessExit(int32_t status) { DosExit(static_cast<uint8_t>(status)); }

int32_t CommandArgCount() {
  int32_t length = CommandTailSize();
  int32_t count = 0;
  bool inside = false;
  for (int32_t i = 0; i < length; i++) {
    bool delimiter = IsDelimiter(CommandTailByte(i));
    if (!delimiter && !inside) count++;
    inside = !delimiter;
  }
  return count;
}

int32_t CommandFirstArg(uint8_t* text, int32_t capacity) {
  int32_t length = CommandTailSize();
  int32_t i = 0;
  while (i < length && IsDelimiter(CommandTailByte(i))) i++;
  int32_t n = 0;
  for (; i < length && !IsDelimiter(CommandTailByte(i)); i++) {
    if (n < capacity) text[n++] = CommandTailByte(i);
  }
  return n;
}

// Process entry and exit, the failure line and the command line of the
// Windows launcher, a console program without a C run-time
// (runtime/windows/).
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/win.h"
#include "runtime/windows/runtime.h"

// The image's first byte, placed by the linker. Places in the failure line
// count from here, so they stay the same wherever ASLR loads the image.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// The command tail: what follows the program's name on the command line.
const uint8_t* Tail;

char* PutHex(char* out, uint32_t value) {
  for (int i = 3; i >= 0; i--) {
    out[i] = "0123456789ABCDEF"[value & 15];
    value >>= 4;
  }
  return out + 4;
}

[[noreturn]] void Fail(int32_t error, uintptr_t place) {
  // What the console still holds comes first, so the line follows the text
  // that preceded the failure; a failure to write it changes nothing now.
  (void)ConsoleFlush();
  char line[40];
  char* out = line;
  for (const char* s = "Runtime error "; *s; s++) *out++ = *s;
  uint32_t value = static_cast<uint32_t>(error);
  for (int i = 2; i >= 0; i--) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  out += 3;
  for (const char* s = " at "; *s; s++) *out++ = *s;
  out = PutHex(out, static_cast<uint32_t>(place >> 16));
  *out++ = ':';
  out = PutHex(out, static_cast<uint32_t>(place));
  *out++ = '.';
  *out++ = '\r';
  *out++ = '\n';
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD n;
  if (output != nullptr && output != INVALID_HANDLE_VALUE) {
    (void)WriteFile(output, line, static_cast<DWORD>(out - line), &n, nullptr);
  }
  ConsoleRestore();
  ExitProcess(static_cast<UINT>(error));
}

// True where bytes separate arguments: blanks and every control character.
bool IsDelimiter(uint8_t c) { return c <= 32; }

// Skips the program's name as Windows reads it: up to the closing quote
// when it starts with one, else up to the first blank or tab.
const uint8_t* SkipProgramName(const uint8_t* line) {
  if (*line == '"') {
    line++;
    while (*line && *line != '"') line++;
    if (*line == '"') line++;
    return line;
  }
  while (*line && *line != ' ' && *line != '\t') line++;
  return line;
}

}  // namespace

void WindowsEntry() {
  Tail = SkipProgramName(reinterpret_cast<const uint8_t*>(GetCommandLineA()));
  ProgramMain();
  ProcessExit(0);
}

__attribute__((noinline)) void Check(int32_t error) {
  if (error == 0) return;
  uintptr_t place = reinterpret_cast<uintptr_t>(__builtin_return_address(0)) -
                    reinterpret_cast<uintptr_t>(&__ImageBase);
  Fail(error, place);
}

void ProcessExit(int32_t status) {
  Check(ConsoleFlush());
  ConsoleRestore();
  ExitProcess(static_cast<UINT>(status));
}

int32_t CommandArgCount() {
  int32_t count = 0;
  bool inside = false;
  for (const uint8_t* p = Tail; *p; p++) {
    if (!IsDelimiter(*p) && !inside) count++;
    inside = !IsDelimiter(*p);
  }
  return count;
}

int32_t CommandFirstArg(uint8_t* text, int32_t capacity) {
  const uint8_t* p = Tail;
  while (*p && IsDelimiter(*p)) p++;
  int32_t length = 0;
  for (; *p && !IsDelimiter(*p); p++) {
    if (length < capacity) text[length++] = *p;
  }
  return length;
}

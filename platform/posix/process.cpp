// Process entry and exit, the failure line and the command line, for POSIX
// systems. Only what every POSIX system offers lives here.
#include <signal.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/posix.h"

// The first byte of the program image, placed by the linker. Places in the
// failure line count from here, so they do not move when the image is
// loaded at another address.
extern "C" const char __executable_start[];

int ArgumentCount;
char** Arguments;
bool FileSizeSignalIgnoredAtStart;

namespace {

// Formats `value` as `digits` decimal digits with leading zeros.
char* PutDecimal(char* out, uint32_t value, int digits) {
  for (int i = digits - 1; i >= 0; i--) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + digits;
}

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
  out = PutDecimal(out, static_cast<uint32_t>(error), error > 999 ? 10 : 3);
  for (const char* s = " at "; *s; s++) *out++ = *s;
  out = PutHex(out, static_cast<uint32_t>(place >> 16));
  *out++ = ':';
  out = PutHex(out, static_cast<uint32_t>(place));
  *out++ = '.';
  *out++ = '\r';
  *out++ = '\n';
  (void)!write(STDOUT_FILENO, line, static_cast<size_t>(out - line));
  ConsoleRestore();
  _exit(error & 255);
}

// True where bytes separate arguments: blanks and every control character.
bool IsDelimiter(unsigned char c) { return c <= 32; }

}  // namespace

__attribute__((noinline)) void Check(int32_t error) {
  if (error == 0) return;
  uintptr_t place = reinterpret_cast<uintptr_t>(__builtin_return_address(0)) -
                    reinterpret_cast<uintptr_t>(__executable_start);
  Fail(error, place);
}

void ProcessExit(int32_t status) {
  Check(ConsoleFlush());
  ConsoleRestore();
  _exit(status);
}

// The command tail is the arguments joined by single blanks, so an argument
// of the tail never spans two of the process's arguments.
int32_t CommandArgCount() {
  int32_t count = 0;
  for (int i = 1; i < ArgumentCount; i++) {
    bool inside = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(Arguments[i]); *p; p++) {
      if (!IsDelimiter(*p) && !inside) count++;
      inside = !IsDelimiter(*p);
    }
  }
  return count;
}

int32_t CommandFirstArg(uint8_t* text, int32_t capacity) {
  for (int i = 1; i < ArgumentCount; i++) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(Arguments[i]);
    while (*p && IsDelimiter(*p)) p++;
    if (!*p) continue;
    int32_t length = 0;
    for (; *p && !IsDelimiter(*p); p++) {
      if (length < capacity) text[length++] = *p;
    }
    return length;
  }
  return 0;
}

int main(int argc, char** argv) {
  ArgumentCount = argc;
  Arguments = argv;
  // A file-size limit must make a write come short (error 101), not end
  // the process before it can say so.
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old;
  sigaction(SIGXFSZ, &ignore, &old);
  FileSizeSignalIgnoredAtStart = old.sa_handler == SIG_IGN;
  ProgramMain();
  ProcessExit(0);
}

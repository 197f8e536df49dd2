// Process entry and exit, the failure line and the command line of the
// Windows launcher, a console program without a C run-time
// (runtime/windows/).
#include <windows.h>

#include "platform/common.h"
#include "platform/platform.h"
#include "platform/windows/win.h"
#include "runtime/windows/runtime.h"

// The image's first byte, placed by the linker. Places in the failure line
// count from here, so they stay the same wherever ASLR loads the image.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// The command tail: what follows the program's name on the command line.
const uint8_t* Tail;
// The failure line and what writing it hands back, in module state like
// every buffer of the launcher.
char FailureLine[FailureLineCapacity];
DWORD Written;

[[noreturn]] void Fail(int32_t error, uintptr_t place) {
  // What the console still holds comes first, so the line follows the text
  // that preceded the failure; a failure to write it changes nothing now.
  (void)ConsoleFlush();
  int32_t length = FormatFailureLine(FailureLine, static_cast<uint32_t>(error),
                                     static_cast<uint16_t>(place >> 16), static_cast<uint16_t>(place));
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output != nullptr && output != INVALID_HANDLE_VALUE) {
    (void)WriteFile(output, FailureLine, static_cast<DWORD>(length), &Written, nullptr);
  }
  ConsoleRestore();
  ExitProcess(static_cast<UINT>(error));
}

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
  LauncherMain();
  ProcessExit(0);
}

__attribute__((noinline)) void Check(int32_t error) {
  if (error == 0) return;
  uintptr_t place =
      reinterpret_cast<uintptr_t>(__builtin_return_address(0)) - reinterpret_cast<uintptr_t>(&__ImageBase);
  Fail(error, place);
}

void ProcessExit(int32_t status) {
  Check(ConsoleFlush());
  ConsoleRestore();
  ExitProcess(static_cast<UINT>(status));
}

void WalkCommandTail(TailWalk* walk) {
  for (const uint8_t* p = Tail; *p; p++) TailWalkByte(walk, *p);
}

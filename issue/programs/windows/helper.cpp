// The reader's helpers on Windows, one built for each of HELPER_CLEAR,
// HELPER_THICK, HELPER_NORMAL and HELPER_AMB2: CLEAR.COM clears the screen,
// THICK.COM and NORMAL.COM turn the heavy (bold) look on and off, AMB2.COM,
// the font loader, has no font to load in a console and does nothing. Each
// sends its sequence to a console on standard output through its virtual-
// terminal sequences, and nothing elsewhere.
#include <windows.h>

#include "runtime/windows/runtime.h"

#if defined(HELPER_CLEAR)
#define HELPER_SEQUENCE "\x1b[2J\x1b[H"
#elif defined(HELPER_THICK)
#define HELPER_SEQUENCE "\x1b[1m"
#elif defined(HELPER_NORMAL)
#define HELPER_SEQUENCE "\x1b[22m"
#elif defined(HELPER_AMB2)
#define HELPER_SEQUENCE ""
#else
#error "HELPER_CLEAR, HELPER_THICK, HELPER_NORMAL or HELPER_AMB2 chooses the helper"
#endif

void WindowsEntry() {
  static const char sequence[] = HELPER_SEQUENCE;
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  if (sizeof sequence > 1 && GetConsoleMode(output, &mode)) {
    SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    DWORD n;
    BOOL written = WriteConsoleA(output, sequence, sizeof sequence - 1, &n, nullptr);
    SetConsoleMode(output, mode);
    if (!written) ExitProcess(1);
  }
  ExitProcess(0);
}

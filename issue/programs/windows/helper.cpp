// The reader's helpers on Windows, one built for each of HELPER_CLEAR,
// HELPER_THICK, HELPER_NORMAL and HELPER_AMB2: CLEAR.COM clears the screen,
// THICK.COM and NORMAL.COM turn the heavy (bold) look on and off, AMB2.COM,
// the font loader, has no font to load in a console and does nothing. On a
// console that carries out virtual-terminal sequences (sequences.h) each
// sends its sequence; on any other console it does the same through the
// console functions: the window filled with blanks and the cursor put at
// its top left, or the bright foreground set or taken back. Nothing
// anywhere else.
#include <windows.h>

#include "issue/programs/helper.h"
#include "issue/programs/windows/sequences.h"
#include "runtime/windows/runtime.h"

namespace {

// The same through the console functions.
BOOL WithoutSequences(HANDLE output, const CONSOLE_SCREEN_BUFFER_INFO& info) {
#if defined(HELPER_CLEAR)
  const SMALL_RECT& window = info.srWindow;
  DWORD width = static_cast<DWORD>(window.Right - window.Left + 1), n;
  for (SHORT row = window.Top; row <= window.Bottom; row++) {
    COORD at = {window.Left, row};
    if (!FillConsoleOutputCharacterW(output, ' ', width, at, &n) ||
        !FillConsoleOutputAttribute(output, info.wAttributes, width, at, &n))
      return FALSE;
  }
  return SetConsoleCursorPosition(output, COORD{window.Left, window.Top});
#elif defined(HELPER_THICK)
  return SetConsoleTextAttribute(output, info.wAttributes | FOREGROUND_INTENSITY);
#else
  return SetConsoleTextAttribute(output, info.wAttributes & ~FOREGROUND_INTENSITY);
#endif
}

}  // namespace

void WindowsEntry() {
  static const char sequence[] = HELPER_SEQUENCE;
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (sizeof sequence > 1 && GetConsoleMode(output, &mode) && GetConsoleScreenBufferInfo(output, &info)) {
    BOOL done;
    if (ConsoleTakesSequences(output) &&
        SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      DWORD n;
      done = WriteConsoleA(output, sequence, sizeof sequence - 1, &n, nullptr);
      SetConsoleMode(output, mode);
    } else {
      done = WithoutSequences(output, info);
    }
    if (!done) ExitProcess(1);
  }
  ExitProcess(0);
}

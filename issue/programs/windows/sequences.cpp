// The proof that a console takes escape sequences.
#include "issue/programs/windows/sequences.h"

bool ConsoleTakesSequences(HANDLE output) {
  DWORD mode;
  if (!GetConsoleMode(output, &mode)) return false;
  HANDLE probe = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  // Row 3, column 5: where a console that reads the sequence puts the
  // cursor; one that writes it out leaves the cursor on the first row,
  // after the characters.
  static const WCHAR Move[] = L"\x1b[3;5H";
  const DWORD length = sizeof Move / sizeof Move[0] - 1;
  DWORD written;
  CONSOLE_SCREEN_BUFFER_INFO info;
  bool takes = SetConsoleMode(probe, ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
               WriteConsoleW(probe, Move, length, &written, nullptr) && written == length &&
               GetConsoleScreenBufferInfo(probe, &info) &&
               info.dwCursorPosition.X - info.srWindow.Left == 4 &&
               info.dwCursorPosition.Y - info.srWindow.Top == 2;
  CloseHandle(probe);
  return takes;
}

// The console of the Windows programs, through kernel32 alone and
// without a C run-time (runtime/windows/). The programs write text and
// virtual-terminal sequences; where the console has shown that it carries
// them out (sequences.h: Windows 10 and later) they go to it as they are,
// so pictures keep their 24-bit colour; anywhere else (older Windows, a
// console that only claims to take them) cells.cpp draws them through the
// console functions, in the console's 16 colours.
#include "issue/programs/console.h"

#include <windows.h>

#include "issue/programs/windows/cells.h"
#include "issue/programs/windows/sequences.h"
#include "codepage/codepage.h"
#include "runtime/windows/runtime.h"

namespace {

enum : int32_t { OutputSize = 16384 };

WCHAR Output[OutputSize];
int32_t Used;
uint8_t Bytes[3 * OutputSize];

HANDLE StandardInput() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE StandardOutput() { return GetStdHandle(STD_OUTPUT_HANDLE); }

DWORD SavedInputMode;
WORD SavedAttributes;
bool Active;
bool Changed;

// How output reaches the console: not decided yet, as it stands (the
// console's own virtual-terminal processing, turned on here and the mode
// it had given back at the end), or through cells.cpp.
enum Drawing : int32_t { DrawingUndecided, DrawingSequences, DrawingCells };
Drawing Decided;
DWORD OriginalOutputMode;
bool OutputModeChanged;

const char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
const char LeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Ctrl-Break or the window closing end the program; the console is given
// back first.
BOOL WINAPI OnEnd(DWORD) {
  ConsoleLeave();
  return FALSE;
}

// Whether standard output is a console at all.
bool ConsoleDrawable() {
  DWORD mode;
  return GetConsoleMode(StandardOutput(), &mode) != 0;
}

// Decides once how the output is drawn, and turns the console's
// virtual-terminal processing on when it is to carry out the sequences.
Drawing HowDrawn() {
  if (Decided == DrawingUndecided)
    Decided = ConsoleTakesSequences(StandardOutput()) ? DrawingSequences : DrawingCells;
  if (Decided == DrawingSequences && !OutputModeChanged) {
    DWORD mode;
    if (GetConsoleMode(StandardOutput(), &mode) &&
        SetConsoleMode(StandardOutput(),
                       mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
      OriginalOutputMode = mode;
      OutputModeChanged = true;
    } else {
      Decided = DrawingCells;
    }
  }
  return Decided;
}

void Write(const void* bytes, DWORD count) {
  DWORD n;
  for (DWORD done = 0; done < count; done += n) {
    if (!WriteFile(StandardOutput(), static_cast<const uint8_t*>(bytes) + done, count - done, &n, nullptr) ||
        n == 0)
      break;
  }
}

}  // namespace

void WindowsEntry() {
  uint32_t status = static_cast<uint32_t>(ProgramMain());
  ConsoleLeave();
  ExitProcess(status);
}

bool ConsoleInteractive() {
  DWORD mode;
  return ConsoleDrawable() && GetConsoleMode(StandardInput(), &mode) != 0;
}

bool ConsolePlain() {
  if (!ConsoleDrawable()) return true;
  char value[8];
  DWORD length = GetEnvironmentVariableA("TERM", value, sizeof value);
  return length == 4 && value[0] == 'd' && value[1] == 'u' && value[2] == 'm' && value[3] == 'b';
}

bool ConsoleColour() {
  char value[2];
  return GetEnvironmentVariableA("NO_COLOR", value, sizeof value) == 0;
}

void ConsoleSize(int32_t* columns, int32_t* rows) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(StandardOutput(), &info)) {
    *columns = info.srWindow.Right - info.srWindow.Left + 1;
    *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (*columns > 0 && *rows > 0) return;
  }
  *columns = 80;
  *rows = 25;
}

bool ConsoleTrueColour() { return true; }

// No sixels on the console.
bool ConsoleSixel() { return false; }
bool ConsoleCellPixels(int32_t*, int32_t*) { return false; }

void ConsoleEnter() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleMode(StandardInput(), &SavedInputMode) ||
      !GetConsoleScreenBufferInfo(StandardOutput(), &info))
    return;
  SavedAttributes = info.wAttributes;
  SetConsoleCtrlHandler(OnEnd, TRUE);
  // Keys one at a time, unechoed; Ctrl-C comes as a key and leaves.
  SetConsoleMode(StandardInput(), ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  Active = true;
  Out(EnterSequence);
  ConsoleFlush();
}

void ConsoleLeave() {
  ConsoleFlush();
  if (Active) {
    Active = false;
    Out(LeaveSequence);
    ConsoleFlush();
    SetConsoleMode(StandardInput(), SavedInputMode);
    SetConsoleTextAttribute(StandardOutput(), SavedAttributes);
  }
  if (OutputModeChanged) {
    OutputModeChanged = false;
    SetConsoleMode(StandardOutput(), OriginalOutputMode);
  }
}

bool ConsoleResized() {
  bool changed = Changed;
  Changed = false;
  return changed;
}

bool ConsoleReadKey(int32_t milliseconds, PagerKey* key) {
  DWORD wait = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
  if (WaitForSingleObject(StandardInput(), wait) != WAIT_OBJECT_0) return false;
  INPUT_RECORD record;
  DWORD n;
  if (!ReadConsoleInputW(StandardInput(), &record, 1, &n) || n == 0) return false;
  if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
    Changed = true;
    return false;
  }
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  switch (record.Event.KeyEvent.wVirtualKeyCode) {
    case VK_UP: *key = KeyUp; return true;
    case VK_DOWN: *key = KeyDown; return true;
    case VK_PRIOR: *key = KeyPageUp; return true;
    case VK_NEXT: *key = KeyPageDown; return true;
    case VK_HOME: *key = KeyHome; return true;
    case VK_END: *key = KeyEnd; return true;
    case VK_ESCAPE: *key = KeyQuit; return true;
    case VK_F1: *key = KeyNote; return true;
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL: return false;
  }
  *key = TypedKey(record.Event.KeyEvent.uChar.UnicodeChar);
  return true;
}

int64_t ConsoleMilliseconds() { return static_cast<int64_t>(GetTickCount64()); }

void Out(const char* text) {
  while (*text) OutUnit(static_cast<uint8_t>(*text++));
}

void OutUnit(uint16_t unit) {
  if (Used == OutputSize) ConsoleFlush();
  Output[Used++] = unit;
}

void OutLineEnd() { Out("\r\n"); }

void ConsoleFlush() {
  if (Used == 0) return;
  DWORD n;
  if (!ConsoleDrawable()) {
    int32_t count = 0;
    for (int32_t i = 0; i < Used; i++) count += Utf8FromUnicode(Output[i], Bytes + count);
    Write(Bytes, static_cast<DWORD>(count));
  } else if (HowDrawn() == DrawingCells) {
    CellsWrite(StandardOutput(), Output, Used);
  } else {
    for (int32_t done = 0; done < Used; done += static_cast<int32_t>(n)) {
      if (!WriteConsoleW(StandardOutput(), Output + done, static_cast<DWORD>(Used - done), &n, nullptr) ||
          n == 0)
        break;
    }
  }
  Used = 0;
}

void ConsoleComplain(const char* file, const char* reason) {
  Out(file);
  Out(": ");
  Out(reason != nullptr ? reason : "cannot be opened");
  OutLineEnd();
  ConsoleFlush();
}

int32_t LoadFile(const char* name, uint8_t* buffer, int32_t capacity) {
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  int32_t size = 0;
  DWORD n;
  while (size < capacity && ReadFile(file, buffer + size, static_cast<DWORD>(capacity - size), &n, nullptr) &&
         n > 0) {
    size += static_cast<int32_t>(n);
  }
  CloseHandle(file);
  return size;
}

void RunHelper(const char* name) {
  if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) return;
  ConsoleFlush();
  // ".\NAME", looked up in the working folder only; no arguments.
  char path[MAX_PATH + 2] = {'.', '\\'};
  int32_t n = 2;
  for (const char* p = name; *p && n < MAX_PATH; p++) path[n++] = *p;
  path[n] = 0;
  char commandLine[MAX_PATH + 2];
  for (int32_t i = 0; i <= n; i++) commandLine[i] = path[i];
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(path, commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    return;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

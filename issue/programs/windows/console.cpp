// The console for the Windows programs, through kernel32.
#include "issue/programs/windows/console.h"

#include <windows.h>

#include "platform/codepage.h"

namespace {

enum : int32_t { OutputSize = 16384 };

WCHAR Output[OutputSize];
int32_t Used;
uint8_t Bytes[3 * OutputSize];

HANDLE StandardInput() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE StandardOutput() { return GetStdHandle(STD_OUTPUT_HANDLE); }

DWORD SavedInputMode, SavedOutputMode;
bool Active;
bool Changed;

const char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
const char LeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Ctrl-Break or the window closing end the program; the console is given
// back first.
BOOL WINAPI OnEnd(DWORD) {
  ConsoleLeave();
  return FALSE;
}

}  // namespace

bool ConsoleDrawable() {
  DWORD mode;
  return GetConsoleMode(StandardOutput(), &mode) != 0;
}

bool ConsoleInteractive() {
  DWORD mode;
  return ConsoleDrawable() && GetConsoleMode(StandardInput(), &mode) != 0;
}

bool ConsolePlain() {
  if (!ConsoleDrawable() || !ConsoleVirtualTerminal()) return true;
  char value[8];
  DWORD length = GetEnvironmentVariableA("NO_COLOR", value, sizeof value);
  if (length > 0) return true;
  length = GetEnvironmentVariableA("TERM", value, sizeof value);
  return length == 4 && value[0] == 'd' && value[1] == 'u' && value[2] == 'm' && value[3] == 'b';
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

bool ConsoleVirtualTerminal() {
  DWORD mode;
  if (!GetConsoleMode(StandardOutput(), &mode)) return false;
  return SetConsoleMode(StandardOutput(),
                        mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

void ConsoleEnter() {
  if (!GetConsoleMode(StandardInput(), &SavedInputMode) ||
      !GetConsoleMode(StandardOutput(), &SavedOutputMode))
    return;
  SetConsoleCtrlHandler(OnEnd, TRUE);
  // Keys one at a time, unechoed; Ctrl-C comes as a key and leaves.
  SetConsoleMode(StandardInput(), ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  ConsoleVirtualTerminal();
  Active = true;
  Out(EnterSequence);
  ConsoleFlush();
}

void ConsoleLeave() {
  ConsoleFlush();
  if (!Active) return;
  Active = false;
  Out(LeaveSequence);
  ConsoleFlush();
  SetConsoleMode(StandardInput(), SavedInputMode);
  SetConsoleMode(StandardOutput(), SavedOutputMode);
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
  switch (record.Event.KeyEvent.uChar.UnicodeChar) {
    case 'q':
    case 'Q':
    case 3: *key = KeyQuit; break;
    case 'b':
    case 'B': *key = KeyHeavy; break;
    case 'n':
    case 'N': *key = KeyNote; break;
    case 'k': *key = KeyUp; break;
    case 'j':
    case '\r': *key = KeyDown; break;
    case ' ': *key = KeyPageDown; break;
    default: *key = KeyOther; break;
  }
  return true;
}

void Out(const char* text) {
  while (*text) OutUnit(static_cast<uint8_t>(*text++));
}

void OutNumber(int32_t value) {
  char digits[12];
  int32_t n = 0;
  uint32_t v = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (value < 0) OutUnit('-');
  while (n > 0) OutUnit(static_cast<uint8_t>(digits[--n]));
}

void OutUnit(uint16_t unit) {
  if (Used == OutputSize) ConsoleFlush();
  Output[Used++] = unit;
}

void ConsoleFlush() {
  DWORD n;
  if (ConsoleDrawable()) {
    for (int32_t done = 0; done < Used; done += static_cast<int32_t>(n)) {
      if (!WriteConsoleW(StandardOutput(), Output + done, static_cast<DWORD>(Used - done), &n, nullptr) ||
          n == 0)
        break;
    }
  } else {
    int32_t count = 0;
    for (int32_t i = 0; i < Used; i++) count += Utf8FromUnicode(Output[i], Bytes + count);
    for (int32_t done = 0; done < count; done += static_cast<int32_t>(n)) {
      if (!WriteFile(StandardOutput(), Bytes + done, static_cast<DWORD>(count - done), &n, nullptr) || n == 0)
        break;
    }
  }
  Used = 0;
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

void Finish(uint32_t status) {
  ConsoleLeave();
  ExitProcess(status);
}

// The Windows programs the Wine tests carry and run, in place of the
// issue's. One source, built under several names; each appends its name
// (FIXTURE_NAME, "eight") as a line to log.txt and writes the names of the
// working folder's files, one a line, to seen-NAME.txt, so a test sees the
// order of starts and what each start found. Built with FIXTURE_READS_LINE
// it first reads one line from standard input and logs "NAME got LINE"
// instead of its name. Built with FIXTURE_WAITS it waits half a minute
// after logging, for Ctrl-C to end it. Built with FIXTURE_HOLDS "NAME" it
// only opens NAME for reading and writing without sharing (sharing all
// with FIXTURE_SHARES), writes held.txt, and lets go when release.txt
// appears (or after a minute). Built with FIXTURE_LEAVES_RED it leaves the
// console's text red as it ends. Built with FIXTURE_NOWAIT it
// starts "tolvreen.exe /(C)" with standard input a pipe in its non-blocking
// mode, logs "waited" to nowait.txt if the launcher still waits a second
// later, then sends a line and ends with the launcher's status. A program
// without a C run-time, like the launcher.
#include <windows.h>

#include "runtime/windows/runtime.h"

#ifndef FIXTURE_NAME
#error "FIXTURE_NAME is the name the fixture logs"
#endif

namespace {

char Line[4096];
int Length;

void AddChars(const char* text, DWORD count) {
  for (DWORD i = 0; i < count && Length < static_cast<int>(sizeof Line); i++) Line[Length++] = text[i];
}

void Add(const char* text) {
  DWORD count = 0;
  while (text[count]) count++;
  AddChars(text, count);
}

// Appends what Line holds to `name` and empties Line.
void Append(const char* name) {
  HANDLE file = CreateFileA(name, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ExitProcess(2);
  DWORD n;
  if (!WriteFile(file, Line, static_cast<DWORD>(Length), &n, nullptr) || n != static_cast<DWORD>(Length)) {
    ExitProcess(3);
  }
  CloseHandle(file);
  Length = 0;
}

#ifdef FIXTURE_READS_LINE
void ReadLine() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char c;
  DWORD n;
  while (ReadFile(input, &c, 1, &n, nullptr) && n == 1 && c != '\n') {
    if (c != '\r') AddChars(&c, 1);
  }
}
#endif

}  // namespace

void WindowsEntry() {
#ifdef FIXTURE_NOWAIT
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) ExitProcess(20);
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  if (!SetNamedPipeHandleState(readEnd, &mode, nullptr, nullptr)) ExitProcess(21);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = readEnd;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started;
  char command[] = "tolvreen.exe /(C)";
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    ExitProcess(22);
  }
  CloseHandle(readEnd);
  if (WaitForSingleObject(started.hProcess, 1000) == WAIT_TIMEOUT) {
    Add("waited\n");
    Append("nowait.txt");
  }
  DWORD n;
  WriteFile(writeEnd, "\r\n", 2, &n, nullptr);
  CloseHandle(writeEnd);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 23;
  GetExitCodeProcess(started.hProcess, &status);
  ExitProcess(status);
#endif
#ifdef FIXTURE_HOLDS
#ifdef FIXTURE_SHARES
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
#else
  const DWORD share = 0;
#endif
  HANDLE held = CreateFileA(FIXTURE_HOLDS, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) ExitProcess(2);
  Add("held\n");
  Append("held.txt");
  for (int i = 0; i < 1200; i++) {
    if (GetFileAttributesA("release.txt") != INVALID_FILE_ATTRIBUTES) break;
    Sleep(50);
  }
  CloseHandle(held);
  ExitProcess(0);
#endif
#ifdef FIXTURE_READS_LINE
  Add(FIXTURE_NAME " got ");
  ReadLine();
#else
  Add(FIXTURE_NAME);
#endif
  Add("\n");
  Append("log.txt");
#ifdef FIXTURE_LEAVES_RED
  SetConsoleTextAttribute(GetStdHandle(STD_OUTPUT_HANDLE), FOREGROUND_RED | FOREGROUND_INTENSITY);
#endif
#ifdef FIXTURE_WAITS
  Sleep(30000);
#endif

  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA("*", &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      Add(found.cFileName);
      Add("\n");
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Written once the folder is listed, so the list never names itself.
  Append("seen-" FIXTURE_NAME ".txt");
  ExitProcess(0);
}

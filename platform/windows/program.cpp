// Starting a carried program and waiting for it, on Windows.
#include <windows.h>

#include "platform/platform.h"
#include "platform/windows/win.h"

namespace {

enum : int32_t { PathSize = 2 + MAX_PATH };

// ".\NAME": the name is looked up in the working directory only, never
// along PATH. The command line is the name alone: no arguments.
char ProgramPath[PathSize];
char CommandLine[PathSize];
// What a start needs and hands back, kept here rather than on the stack.
STARTUPINFOA Startup;
PROCESS_INFORMATION Started;

// While a program runs, Ctrl-C and Ctrl-Break reach it (every process on
// the console gets them) and the launcher ignores them, so it goes on to
// clean up when the program ends. A handler, unlike ignoring the events
// outright, is not passed on to the program.
BOOL WINAPI IgnoreBreak(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

}  // namespace

int32_t ProgramRun(const uint8_t* name, int32_t length) {
  ProgramPath[0] = '.';
  ProgramPath[1] = '\\';
  int32_t error = CopyFileName(name, length, ProgramPath + 2, PathSize - 2);
  if (error != 0) return error;
  for (int32_t i = 0; i < PathSize; i++) CommandLine[i] = ProgramPath[i];
  // The console's text comes before the program's; a failure to write it
  // stops the launcher here like any other console failure.
  Check(ConsoleFlush());

  if (!SetConsoleCtrlHandler(IgnoreBreak, TRUE)) return LastError();
  Startup.cb = sizeof Startup;
  // The program inherits the launcher's standard handles and console.
  BOOL started = CreateProcessA(ProgramPath, CommandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &Startup, &Started);
  int32_t result = started ? 0 : LastError();
  if (started) {
    if (WaitForSingleObject(Started.hProcess, INFINITE) == WAIT_FAILED) result = LastError();
    CloseHandle(Started.hThread);
    CloseHandle(Started.hProcess);
    // The program may have left the console in any colour.
    ConsoleForgetColour();
  }
  SetConsoleCtrlHandler(IgnoreBreak, FALSE);
  return result;
}

// Ctrl-C and Ctrl-Break reach the program that runs; the launcher, which
// ignores them meanwhile, is never asked to end by them.
bool ProgramStopRequested() { return false; }

// Each run sets up and undoes its own break handler.
void ProgramsDone() {}

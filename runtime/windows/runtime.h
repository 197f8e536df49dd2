// The run-time of the project's Windows programs that carry no C run-time
// (see cmake/windows.cmake): the process entry, the stack protector's guard
// and the memory functions the compiler calls. Such a program imports from
// kernel32 alone.
#ifndef RUNTIME_WINDOWS_RUNTIME_H
#define RUNTIME_WINDOWS_RUNTIME_H

// The program's entry, called by the run-time's start (start.cpp) once the
// stack protector's guard is set. Each such program defines it; it ends the
// process with ExitProcess and never returns.
extern "C" [[noreturn]] void WindowsEntry();

#endif

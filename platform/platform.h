// The operating system as the launcher and the member store see it: a text
// console, the command line, byte files in the working directory, program
// execution and process exit. One implementation per target lives in its own
// folder (posix/, dos/, windows/) and the build links exactly one of them;
// tests link a fake in its place.
//
// Every call that can fail returns an error number: 0 for success, otherwise
// one of the numbers below. Callers pass the result straight to Check().
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include <stdint.h>

// The error numbers: DOS's own for failures of the system, which each
// target maps its failures onto (POSIX in posix/errors.cpp, Windows in
// windows/errors.cpp; DOS passes its numbers through), DOS's "invalid data"
// for a damaged data file, which the member store reports itself, and two
// of the file layer itself.
enum : int32_t {
  ErrorFileNotFound = 2,      // no file of that name
  ErrorPathNotFound = 3,      // a name that cannot name a file here
  ErrorTooManyOpenFiles = 4,  // no handle left for another file
  ErrorAccessDenied = 5,      // refused: read-only, a folder, no permission
  ErrorInvalidHandle = 6,     // not an open file
  ErrorNotEnoughMemory = 8,   // the system has no memory for the call
  ErrorInvalidAccess = 12,    // the call's arguments make no sense to the system
  ErrorInvalidData = 13,      // a damaged data file: over 100 members, a negative field
  ErrorDeviceFault = 29,      // the device failed a transfer
  ErrorGeneralFailure = 31,   // any other failure of the system
  ErrorReadShort = 100,       // a read brought fewer bytes than demanded
  ErrorWriteShort = 101,      // a write stored fewer bytes than given
};

// An open byte file; only meaningful between FileOpen/FileCreate and
// FileClose.
typedef int32_t FileHandle;

// The launcher itself: defined by the launcher, called by the platform's
// entry once the process is set up. It never returns; it ends with
// ProcessExit.
void LauncherMain();

// Ends the process with the failure line when `error` is not 0: "Runtime
// error NNN at SSSS:OOOO." CR LF on standard output, exit status `error`.
// The place is the address of the call to Check in the program image, so
// every check site has a place of its own and keeps it from run to run.
// Returns only when `error` is 0.
void Check(int32_t error);

// Ends the process with `status`. Output still buffered is written first.
// When the process was asked to end while a program ran
// (ProgramStopRequested), it ends the way it was asked to instead (POSIX: by
// the same signal, so that its parent sees it).
[[noreturn]] void ProcessExit(int32_t status);

// --- Text console ---------------------------------------------------------

// Prepares the console; called once, first thing in the process.
int32_t ConsoleSetup();
// Sets the foreground colour (0..15) of what is written next; the
// background stays as it is.
int32_t ConsoleSetColour(int32_t colour);
// Writes `count` bytes as characters: 7, 8, 10 and 13 act as bell,
// backspace, line feed and carriage return; every other byte is shown as its
// code page 437 glyph.
int32_t ConsoleWrite(const uint8_t* bytes, int32_t count);
// Ends the current line.
int32_t ConsoleLineEnd();
// Sends what was written so far to the screen. A console may hold text back
// until this call, a line read, a program start or the end of the process;
// the caller flushes at the end of every line it writes, so that a failing
// console is found where it was written to.
int32_t ConsoleFlush();
// Clears the window and homes the cursor.
int32_t ConsoleClear();
// Waits for one line of input, ended by Enter, and discards it. End of input
// ends the wait as well.
int32_t ConsoleReadLine();

// --- Command line ---------------------------------------------------------

// The number of arguments: runs of bytes above 32 in the command tail.
int32_t CommandArgCount();
// Copies the first argument (empty when there is none), cut to `capacity`
// bytes, into `text`; returns its length.
int32_t CommandFirstArg(uint8_t* text, int32_t capacity);

// --- Byte files in the working directory ------------------------------------
// Names are `length` bytes, not terminated; they name files in the working
// directory only.

// Opens an existing file for reading.
int32_t FileOpen(const uint8_t* name, int32_t length, FileHandle* handle);
// Creates the file, or replaces an existing one of that name with a new,
// empty file.
int32_t FileCreate(const uint8_t* name, int32_t length, FileHandle* handle);
// Positions to byte `position` from the start of the file.
int32_t FileSeek(FileHandle handle, uint32_t position);
// Reads up to `count` bytes; `*got` tells how many were read (0 at the end).
int32_t FileRead(FileHandle handle, uint8_t* buffer, int32_t count, int32_t* got);
// Reads exactly `count` bytes, through as many FileReads as it takes; an end
// of the file before them is ErrorReadShort. The same on every target
// (common.cpp).
int32_t FileReadExact(FileHandle handle, uint8_t* buffer, int32_t count);
// Writes all `count` bytes; storing fewer is ErrorWriteShort.
int32_t FileWrite(FileHandle handle, const uint8_t* buffer, int32_t count);
int32_t FileClose(FileHandle handle);
int32_t FileDelete(const uint8_t* name, int32_t length);

// --- Programs -------------------------------------------------------------

// Starts the program file `name` in the working directory (no search along a
// path) with an empty command tail and the console inherited, and waits until
// it ends. Before the program starts, what the console holds is written
// out, so the console's text comes before the program's; a failure to write
// it is not returned but ends the process with the failure line, as Check
// does. The result says whether the program could be started; its exit
// status is not reported.
int32_t ProgramRun(const uint8_t* name, int32_t length);
// True once the process was asked to end while ProgramRun waited (POSIX:
// SIGTERM or SIGHUP). The program got the request once (passed on to it
// unless it came to the program as well), and ProgramRun returned when the
// program had ended; the caller then starts
// nothing more, calls ProgramsDone, removes what it wrote and calls
// ProcessExit.
bool ProgramStopRequested();
// Called once the last program of the run has ended, before anything else:
// what the platform set up for the programs' runs, at the first ProgramRun,
// is undone (POSIX: the signals the launcher took while the programs ran
// have their actions back).
void ProgramsDone();

#endif

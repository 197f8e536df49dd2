// The Windows console as the issue's Windows programs use it: whether there
// is one to draw on and to read keys from, its size, a full-screen session
// (virtual-terminal output, the alternate screen, keys one at a time, no
// cursor) that is always undone, keys, buffered output and the files the
// programs read. Built on kernel32 alone, without a C run-time
// (runtime/windows/).
#ifndef ISSUE_PROGRAMS_WINDOWS_CONSOLE_H
#define ISSUE_PROGRAMS_WINDOWS_CONSOLE_H

#include <stdint.h>

#include "issue/programs/pager.h"

// Whether standard output is a console at all.
bool ConsoleDrawable();
// Whether the program can wait for keys: standard input and output are
// both the console. When they are not (a test, CI), every program draws
// once and ends.
bool ConsoleInteractive();

// Whether the programs keep to plain text: no colours, no cursor movement,
// no alternate screen. True when standard output is not a console or one
// without virtual-terminal sequences, when NO_COLOR is set to anything but
// the empty string, or when TERM says the terminal is "dumb".
bool ConsolePlain();

// The size of the console's window; 80 x 25 when there is none.
void ConsoleSize(int32_t* columns, int32_t* rows);

// Turns on virtual-terminal output on the console, so that escape
// sequences draw; false where the console has none (before Windows 10).
bool ConsoleVirtualTerminal();

// Enters the full-screen session; ConsoleLeave undoes all of it, and runs
// too when Ctrl-Break or closing the window ends the program.
void ConsoleEnter();
void ConsoleLeave();

// True once after the window changed size.
bool ConsoleResized();

// Waits up to `milliseconds` (forever when negative) for a key. Returns
// false when none came. Keys: the arrows, Page Up / Down, Home, End, F1 and
// n (the note), Esc and q, b, and j, k, Enter and the space bar.
bool ConsoleReadKey(int32_t milliseconds, PagerKey* key);

// Output collects in one buffer: ASCII text and escape sequences, numbers,
// and single UTF-16 code units. ConsoleFlush writes it out: to a console
// as it is, anywhere else as UTF-8.
void Out(const char* text);
void OutNumber(int32_t value);
void OutUnit(uint16_t unit);
void ConsoleFlush();

// Reads up to `capacity` bytes of the file `name` in the working folder;
// -1 when it cannot be opened.
int32_t LoadFile(const char* name, uint8_t* buffer, int32_t capacity);

// Starts the program `name` of the working folder, if it is there, and
// waits for it.
void RunHelper(const char* name);

// Ends the program: the output written, the console as it was.
[[noreturn]] void Finish(uint32_t status);

#endif

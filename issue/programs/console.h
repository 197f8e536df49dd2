// The console as the issue's hosted programs (the reader and the picture
// programs on POSIX and on Windows) see it: whether to draw at all, its
// size, a full-screen session that is always undone, keys, buffered output,
// the files the programs read and the helpers they start. One
// implementation per target lives in its own folder (posix/console.cpp,
// windows/console.cpp) and each program links exactly one of them. Plain
// procedures over static buffers, so that the Windows programs need no C
// run-time.
#ifndef ISSUE_PROGRAMS_CONSOLE_H
#define ISSUE_PROGRAMS_CONSOLE_H

#include <stdint.h>

#include "issue/lib/pager.h"

// The program itself: defined by each program, called by the console's
// entry once the process is set up. Its result is the exit status; the
// output is written out and the console given back before the process
// ends.
int32_t ProgramMain();

// --- What the console is ----------------------------------------------------

// Whether the program keeps to plain text: no colours, no cursor movement,
// no alternate screen. True when standard output is not a console, or when
// TERM says the terminal is "dumb". (A Windows console that takes no escape
// sequences is drawn on through the console functions.)
bool ConsolePlain();

// Whether colours are wanted: not when NO_COLOR is set to anything but the
// empty string. Without them the programs stay interactive and mark what
// the colours would with reverse video and bold.
bool ConsoleColour();

// Whether the program can wait for keys: standard input and output are both
// the console. When they are not (a test, CI), every program draws once and
// ends.
bool ConsoleInteractive();

// The size of the console's window in character cells; 80 x 24 (POSIX) or
// 80 x 25 (Windows) when there is none.
void ConsoleSize(int32_t* columns, int32_t* rows);

// Whether the console takes 24-bit colour; where it does not, the programs
// use the 256-colour palette.
bool ConsoleTrueColour();

// Whether the console draws sixel graphics: asked of the terminal, with a
// short wait for its answer. Only within the session; false where the
// console has none.
bool ConsoleSixel();

// The size of a character cell in pixels, where the console tells it;
// false when it does not.
bool ConsoleCellPixels(int32_t* width, int32_t* height);

// --- The session -------------------------------------------------------------

// Enters the full-screen session: the console's modes are kept, keys come
// one at a time and unechoed, the alternate screen is shown and the cursor
// hidden. ConsoleLeave undoes all of it; it also runs when the program ends
// and when it is ended from outside (a signal, Ctrl-Break, the window
// closing).
void ConsoleEnter();
void ConsoleLeave();

// True once after the console changed size, or the session came back from
// a stop (Ctrl-Z), so the screen is drawn again.
bool ConsoleResized();

// Waits up to `milliseconds` (forever when negative) for a key. Returns
// false when none came, the wait was cut short, or the console changed
// size (then at once; see ConsoleResized); the end of input comes as
// KeyQuit. Keys: the arrows, Page Up / Down, Home, End, F1, and the letters
// typed, each as TypedKey (pager.h).
bool ConsoleReadKey(int32_t milliseconds, PagerKey* key);

// A clock in milliseconds that only moves forward, for the programs' waits.
int64_t ConsoleMilliseconds();

// --- Output --------------------------------------------------------------------

// Output collects in one buffer: ASCII text and escape sequences, numbers,
// single characters of the Basic Multilingual Plane, line ends (LF on
// POSIX, CR LF on Windows). ConsoleFlush writes it out; a full buffer is
// written out as well.
void Out(const char* text);
void OutUnit(uint16_t unit);
void OutLineEnd();
void ConsoleFlush();

// The same for every console (output.cpp), written with Out: a number in
// decimal, and the sequence that puts the cursor at `row`, `column`,
// counted from 0 at the top left.
void OutNumber(int32_t value);
void OutMoveTo(int32_t row, int32_t column);

// Reports that the program cannot use `file`: "PROGRAM: FILE: REASON" on
// standard error (POSIX), "FILE: REASON" on standard output (Windows); a
// null `reason` is the system's own for the last LoadFile that failed.
void ConsoleComplain(const char* file, const char* reason);

// --- Files and helpers -------------------------------------------------------

// Reads up to `capacity` bytes of the file `name` in the working folder;
// -1 when it cannot be opened.
int32_t LoadFile(const char* name, uint8_t* buffer, int32_t capacity);

// Starts the program `name` of the working folder, if it is there, and
// waits for it; what was written so far goes out first.
void RunHelper(const char* name);

#endif

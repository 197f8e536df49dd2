// Whether a Windows console carries out virtual-terminal escape sequences.
// SetConsoleMode accepting ENABLE_VIRTUAL_TERMINAL_PROCESSING is no proof:
// some consoles take the flag, read it back, and still show the sequences
// as characters. So the console is asked to act on one: in a screen buffer
// of its own, never shown, it is sent a cursor position, and the cursor
// must stand there afterwards. Shared by the issue's programs and their
// helpers; kernel32 alone, no C run-time.
#ifndef ISSUE_PROGRAMS_WINDOWS_SEQUENCES_H
#define ISSUE_PROGRAMS_WINDOWS_SEQUENCES_H

#include <windows.h>

// True when `output` is a console that has just shown it moves its cursor
// as an escape sequence tells it; false for anything else (not a console,
// a console without the mode, one that writes the sequence out as text,
// one where no screen buffer can be made to ask in). The console itself is
// left as it was.
bool ConsoleTakesSequences(HANDLE output);

#endif

// The terminal as the issue's POSIX programs use it: its size, a full-screen
// session (alternate screen, raw keys, hidden cursor) that is always undone,
// keys decoded from their escape sequences, and buffered output.
#ifndef ISSUE_PROGRAMS_POSIX_TERMINAL_H
#define ISSUE_PROGRAMS_POSIX_TERMINAL_H

#include <string>

#include "issue/programs/pager.h"

namespace terminal {

// Whether the program can wait for keys: standard input is a terminal.
// When it is not (a test, CI), every program draws once and ends.
bool Interactive();
// Whether standard output is a terminal at all.
bool Drawable();

// The size of the terminal on standard output; 80 x 24 when it has none.
void Size(int* columns, int* rows);

// Enters the full-screen session: the terminal's modes are kept, keys come
// unbuffered and unechoed, the alternate screen is shown and the cursor
// hidden. Leave() undoes all of it; it also runs when the program exits and
// when a signal ends it, and around a stop (Ctrl-Z), after which Resized()
// reports true so the screen is drawn again.
void Enter();
void Leave();

// True once after the terminal changed size or the session came back from
// a stop.
bool Resized();

// Waits up to `milliseconds` (forever when negative) for a key. Returns
// false when none came or the wait was cut short by a signal; the end of
// input comes as KeyQuit.
bool ReadKey(int milliseconds, PagerKey* key);

// Output collects in one buffer; Flush writes it out.
void Write(const std::string& text);
void Flush();

// The SGR sequence for a PC text attribute, as the reader's screens use
// them: light grey on black is the terminal's own colours.
std::string Attribute(uint8_t attribute);

}  // namespace terminal

#endif

// The terminal as the issue's POSIX programs use it: its size, a full-screen
// session (alternate screen, raw keys, hidden cursor) that is always undone,
// keys decoded from their escape sequences, and buffered output.
#ifndef ISSUE_PROGRAMS_POSIX_TERMINAL_H
#define ISSUE_PROGRAMS_POSIX_TERMINAL_H

#include <string>

#include "issue/programs/pager.h"

namespace terminal {

// Whether the program can wait for keys: standard input and output are
// terminals. When they are not (a test, CI), every program draws once and
// ends.
bool Interactive();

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

// Asks the terminal for its primary device attributes and waits a short
// while for the answer; true when it lists sixel graphics (attribute 4).
// Only within the session. A terminal that does not answer has none.
bool HasSixel();

// The size of a character cell in pixels, where the terminal tells it;
// false when it does not.
bool CellPixels(int* width, int* height);

// Waits up to `milliseconds` (forever when negative) for a key. Returns
// false when none came, the wait was cut short by a signal, or the terminal
// changed size (then at once; see Resized); the end of input comes as
// KeyQuit. Keys: the arrows, Page Up / Down, Home, End, F1
// and n (the note), Esc and q, b, and j, k, Enter and the space bar.
bool ReadKey(int milliseconds, PagerKey* key);

// Output collects in one buffer; Flush writes it out.
void Write(const std::string& text);
void Flush();

// The SGR sequence for a PC text attribute, as the reader's screens use
// them: light grey on black is the terminal's own colours.
std::string Attribute(uint8_t attribute);

}  // namespace terminal

#endif

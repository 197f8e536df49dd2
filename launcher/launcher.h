// The launch sequence: writes the members the chosen mode needs, starts the
// carried programs one after another, removes what it wrote and shows the
// credits.
#ifndef LAUNCHER_LAUNCHER_H
#define LAUNCHER_LAUNCHER_H

#include "launcher/members.h"
#include "memberstore/countedstring.h"

// Runs the whole sequence for the mode that the command line chooses and
// ends the process with status 0. Asked to end while a program runs, it
// starts no further program, deletes the files on the removal list that
// were written and ends as it was asked to (ProcessExit).
[[noreturn]] void RunLaunchSequence();

// Writes the prefix ".[k3] " and then `text`, its letters and digits in
// light grey and every other character in white; ends the line when
// `endLine` is set, and flushes the console. The colour is left as the last
// character had it.
void StatusLine(bool endLine, const CountedText& text);

// Deletes the files that `mode` wrote, except the pictures.
void RemoveMembers(Mode mode);

#endif

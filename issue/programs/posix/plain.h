// Whether the issue's POSIX programs keep to plain text on standard output:
// no colours, no cursor movement, no alternate screen.
#ifndef ISSUE_PROGRAMS_POSIX_PLAIN_H
#define ISSUE_PROGRAMS_POSIX_PLAIN_H

// True when standard output is not a terminal, when NO_COLOR is set to
// anything but the empty string, or when TERM says the terminal is "dumb".
bool PlainOutput();

#endif

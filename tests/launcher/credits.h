// What the launcher writes after the waiting line on a console that is no
// terminal: the four credit lines, the third followed by an empty line, the
// last without a line end.
#ifndef TESTS_LAUNCHER_CREDITS_H
#define TESTS_LAUNCHER_CREDITS_H

inline const char Credits[] =
    ".[k3] vorne programmed that.. i'm vorne.... i SUCK...\n"
    ".[k3] h4rlowen did the art.. i'm not h4rlowen.... he's cool...\n"
    ".[k3] no one would help me out with any fucking ansi..\n"
    "\n"
    ".[k3] thanks for reading.. now go make an issue of your own.";

#endif

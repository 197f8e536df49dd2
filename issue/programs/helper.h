// What each of the reader's helpers sends to a terminal, or to a console
// that carries out virtual-terminal sequences: HELPER_SEQUENCE, chosen by
// the one of HELPER_CLEAR, HELPER_THICK, HELPER_NORMAL and HELPER_AMB2 that
// the build defines for it. CLEAR.COM clears the screen, THICK.COM and
// NORMAL.COM turn the heavy (bold) look on and off, and AMB2.COM, the font
// loader, sends nothing.
#ifndef ISSUE_PROGRAMS_HELPER_H
#define ISSUE_PROGRAMS_HELPER_H

#if defined(HELPER_CLEAR)
#define HELPER_SEQUENCE "\x1b[2J\x1b[H"
#elif defined(HELPER_THICK)
#define HELPER_SEQUENCE "\x1b[1m"
#elif defined(HELPER_NORMAL)
#define HELPER_SEQUENCE "\x1b[22m"
#elif defined(HELPER_AMB2)
#define HELPER_SEQUENCE ""
#else
#error "HELPER_CLEAR, HELPER_THICK, HELPER_NORMAL or HELPER_AMB2 chooses the helper"
#endif

#endif

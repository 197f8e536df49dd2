// The issue's programs on a Windows console that takes no escape
// sequences (one before Windows 10, or one that only claims to take them):
// their output, text and the few sequences they write, is carried out here
// through the console functions that every Windows console has. Each
// piece of output works on a copy of the console's window: read with
// ReadConsoleOutputW, changed as a terminal would change its screen, and
// the changed part written back with one WriteConsoleOutputW, so nothing
// scrolls and no character of a sequence reaches the screen.
//
// Understood: the cursor's position (CUP, HVP, CUU, CUD, CUF, CUB, CHA,
// VPA, saved and restored), erasing the screen and lines (ED, EL), colours (SGR: the 16 colours,
// bright ones, the 256-colour palette and 24-bit colour, each shown as the
// nearest of the console's own 16 colours; bold as the bright foreground,
// reverse video), the cursor's visibility (DECTCEM) and the alternate screen
// (1049, 1047, 47: the window's cells kept and given back on leaving). Any
// other sequence, and any control string (OSC, DCS, APC, PM, SOS), is read
// and dropped. The console's own attributes are the default colours and are
// never changed.
#ifndef ISSUE_PROGRAMS_WINDOWS_CELLS_H
#define ISSUE_PROGRAMS_WINDOWS_CELLS_H

#include <stdint.h>
#include <windows.h>

// Carries out `count` units of output on the console `output`. A sequence
// may be split between calls.
void CellsWrite(HANDLE output, const WCHAR* units, int32_t count);

#endif

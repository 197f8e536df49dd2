// Code page 437, the PC's character set, as Unicode: what the consoles that
// show Unicode text (a POSIX terminal, the Windows console) draw for each
// byte. Freestanding and shared: the launcher's consoles, the issue's
// programs and ferrolith's text command each compile it in.
#ifndef CODEPAGE_CODEPAGE_H
#define CODEPAGE_CODEPAGE_H

#include <stdint.h>

// The Unicode character (all in the Basic Multilingual Plane) of code page
// 437 byte `c`; 0 and 32 are both the blank. 7, 8, 10 and 13 have their
// glyphs here too; the consoles let those bytes act instead.
uint16_t Cp437Unicode(uint8_t c);

// Writes the character `u` of the Basic Multilingual Plane (a surrogate
// excepted) as UTF-8 into `bytes` (room for 3) and returns how many bytes
// it took.
int32_t Utf8FromUnicode(uint16_t u, uint8_t* bytes);

// Writes byte `c`'s glyph as UTF-8 into `bytes` (room for 3) and returns
// how many bytes it took.
int32_t Cp437Utf8(uint8_t c, uint8_t* bytes);

#endif

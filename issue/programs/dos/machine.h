// The PC as the issue's DOS programs use it, beside the run-time's DOS calls
// and segment copies (runtime/dos/dos.h): the keyboard and the clock through
// the BIOS, and video modes, the colour table and fonts through the video
// BIOS.
#ifndef ISSUE_PROGRAMS_DOS_MACHINE_H
#define ISSUE_PROGRAMS_DOS_MACHINE_H

#include <stdint.h>

#include "runtime/dos/dos.h"

namespace machine {

enum : uint16_t {
  GraphicsSegment = 0xA000,  // mode 13h: 320 x 200, a byte a pixel
  TextSegment = 0xB800,      // mode 3: 80 x 25 cells of character, attribute
  TextMode = 0x03,
  GraphicsMode = 0x13,
};

// The BIOS keyboard: whether a key waits, and the next key as scan code
// << 8 | character.
bool KeyWaiting();
uint16_t NextKey();

// The BIOS clock's ticks since midnight, 18.2 a second.
uint32_t Ticks();

uint8_t VideoMode();
void SetVideoMode(uint8_t mode);

// Sets `count` colours of the colour table from `first` on; `rgb` holds
// 6-bit red, green and blue for each.
void SetColours(const uint8_t* rgb, uint16_t first, uint16_t count);

// Loads `count` characters of 16 rows each, from character `first` on, into
// the text font (INT 10h, AX = 1110h, block 0).
void LoadFont(const uint8_t* rows, uint16_t first, uint16_t count);

// The cursor's shape (start and end rows), as INT 10h AH = 01h takes it.
uint16_t CursorShape();
void SetCursorShape(uint16_t shape);

}  // namespace machine

#endif

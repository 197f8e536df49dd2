// The PC as the issue's DOS programs use it, beside platform/dos/dos.h: files
// and standard output through DOS, the keyboard and the clock through the
// BIOS, video modes, the colour table and fonts through the video BIOS, and
// copies into video memory. Every call that can fail says so.
#ifndef ISSUE_PROGRAMS_DOS_MACHINE_H
#define ISSUE_PROGRAMS_DOS_MACHINE_H

#include <stdint.h>

#include "platform/dos/dos.h"

namespace machine {

enum : uint16_t {
  GraphicsSegment = 0xA000,  // mode 13h: 320 x 200, a byte a pixel
  TextSegment = 0xB800,      // mode 3: 80 x 25 cells of character, attribute
  TextMode = 0x03,
  GraphicsMode = 0x13,
};

// Files in the working directory. Open returns false when DOS refuses; Read
// returns the count read (0 at the end or on a failure).
bool Open(const char* name, uint16_t* handle);
uint16_t Read(uint16_t handle, uint8_t* buffer, uint16_t count);
bool Seek(uint16_t handle, uint32_t position);
void Close(uint16_t handle);

// Writes a zero-terminated text to standard output.
void Say(const char* text);

// Whether standard input is the console: a device with the console-input
// flag. Redirected from a file or from NUL, it is not, and the programs
// then draw once and end without waiting for keys.
bool InputIsConsole();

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

// Copies `count` bytes to `segment`:`offset`.
inline void CopyToSegment(uint16_t segment, uint16_t offset, const uint8_t* source, uint16_t count) {
  uint32_t si = Offset(source), di = offset, cx = count;
  // ES is the program's segment everywhere else, so it is set and put back
  // within this one statement.
  asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es"
               : "+S"(si), "+D"(di), "+c"(cx)
               : "r"(segment)
               : "memory");
}

}  // namespace machine

#endif

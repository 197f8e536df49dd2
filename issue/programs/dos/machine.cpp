// The PC for the DOS programs.
#include "issue/programs/dos/machine.h"

namespace machine {

bool KeyWaiting() {
  bool none;
  uint16_t ax = 0x0100;
  asm volatile("int $0x16" : "=@ccz"(none), "+a"(ax) : : "memory");
  return !none;
}

uint16_t NextKey() {
  uint16_t ax = 0x0000;
  asm volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
  return ax;
}

uint32_t Ticks() {
  uint32_t ticks = 0;
  for (int i = 3; i >= 0; i--) {
    ticks = (ticks << 8) | PeekByte(BiosDataSegment, static_cast<uint16_t>(BiosTicksOffset + i));
  }
  return ticks;
}

uint8_t VideoMode() {
  DosRegisters r = {0x0F00, 0, 0, 0, 0, 0};
  Int10(&r);
  return static_cast<uint8_t>(r.ax & 0x7F);
}

void SetVideoMode(uint8_t mode) {
  DosRegisters r = {mode, 0, 0, 0, 0, 0};
  Int10(&r);
}

void SetColours(const uint8_t* rgb, uint16_t first, uint16_t count) {
  DosRegisters r = {0x1012, first, count, Offset(rgb), 0, 0};
  Int10(&r);
}

void LoadFont(const uint8_t* rows, uint16_t first, uint16_t count) {
  uint16_t ax = 0x1110, bx = 16 << 8, cx = count, dx = first;
  // The table's address goes in ES:BP, and BP is the compiler's, so it is
  // kept around the call.
  asm volatile("pushl %%ebp\n\tmovw %w[table], %%bp\n\tint $0x10\n\tpopl %%ebp"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
               : [table] "S"(static_cast<uint32_t>(Offset(rows)))
               : "memory", "cc", "edi");
}

uint16_t CursorShape() {
  DosRegisters r = {0x0300, 0, 0, 0, 0, 0};
  Int10(&r);
  return r.cx;
}

void SetCursorShape(uint16_t shape) {
  DosRegisters r = {0x0100, 0, shape, 0, 0, 0};
  Int10(&r);
}

}  // namespace machine

// The text console of a PC in a colour text mode, through the BIOS video
// functions (INT 10h): characters with their attribute at the cursor, the
// cursor moved and the window scrolled here, so that every byte but bell,
// backspace, line feed and carriage return shows as its glyph. Input comes
// through DOS from standard input, so it can be redirected.
#include "platform/platform.h"
#include "runtime/dos/dos.h"

namespace {

enum : uint8_t { LightGrey = 7 };

// BIOSes older than the EGA leave the number of rows in the BIOS data area
// zero, and then the screen has 25.
enum : uint8_t { DefaultRows = 25 };

// A line as DOS edits it: up to 127 characters, CR and LF.
uint8_t LineBuffer[130];

uint8_t Page;
uint8_t Columns;
uint8_t Rows;
uint8_t Background;  // the high half of the attribute, kept as found
uint8_t Attribute;

void GetCursor(uint8_t* row, uint8_t* column) {
  DosRegisters r = {0x0300, static_cast<uint16_t>(Page << 8), 0, 0, 0, 0};
  Int10(&r);
  *row = static_cast<uint8_t>(r.dx >> 8);
  *column = static_cast<uint8_t>(r.dx);
}

void SetCursor(uint8_t row, uint8_t column) {
  DosRegisters r = {0x0200, static_cast<uint16_t>(Page << 8), 0, static_cast<uint16_t>(row << 8 | column), 0,
                    0};
  Int10(&r);
}

// Moves the cursor one row down, scrolling the window up when it is on the
// bottom row. The new row is blank, light grey on the kept background.
void LineFeed(uint8_t row, uint8_t column) {
  if (row + 1 < Rows) {
    SetCursor(static_cast<uint8_t>(row + 1), column);
    return;
  }
  DosRegisters r = {0x0601, static_cast<uint16_t>((Background | LightGrey) << 8),
                    0,      static_cast<uint16_t>((Rows - 1) << 8 | (Columns - 1)),
                    0,      0};
  Int10(&r);
  SetCursor(row, column);
}

void Put(uint8_t c) {
  uint8_t row, column;
  GetCursor(&row, &column);
  switch (c) {
    case 7: {
      // The BIOS teletype function sounds the bell without moving.
      DosRegisters r = {0x0E07, static_cast<uint16_t>(Page << 8), 0, 0, 0, 0};
      Int10(&r);
      return;
    }
    case 8:
      if (column > 0) SetCursor(row, static_cast<uint8_t>(column - 1));
      return;
    case 10: LineFeed(row, column); return;
    case 13: SetCursor(row, 0); return;
  }
  // Function 09h writes any code as its glyph, with the attribute, and
  // leaves the cursor where it is.
  DosRegisters r = {
      static_cast<uint16_t>(0x0900 | c), static_cast<uint16_t>(Page << 8 | Attribute), 1, 0, 0, 0};
  Int10(&r);
  if (column + 1 < Columns) {
    SetCursor(row, static_cast<uint8_t>(column + 1));
  } else {
    LineFeed(row, 0);
  }
}

}  // namespace

int32_t ConsoleSetup() {
  DosRegisters mode = {0x0F00, 0, 0, 0, 0, 0};
  Int10(&mode);
  Columns = static_cast<uint8_t>(mode.ax >> 8);
  Page = static_cast<uint8_t>(mode.bx >> 8);
  uint8_t lastRow = PeekByte(BiosDataSegment, BiosRowsOffset);
  Rows = lastRow == 0 ? static_cast<uint8_t>(DefaultRows) : static_cast<uint8_t>(lastRow + 1);
  // The background is the one under the cursor, as the console had it.
  DosRegisters cell = {0x0800, static_cast<uint16_t>(Page << 8), 0, 0, 0, 0};
  Int10(&cell);
  Background = static_cast<uint8_t>((cell.ax >> 8) & 0xF0);
  Attribute = static_cast<uint8_t>(Background | LightGrey);
  return 0;
}

int32_t ConsoleSetColour(int32_t colour) {
  Attribute = static_cast<uint8_t>(Background | (colour & 15));
  return 0;
}

int32_t ConsoleWrite(const uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; i++) Put(bytes[i]);
  return 0;
}

int32_t ConsoleLineEnd() {
  Put(13);
  Put(10);
  return 0;
}

// Every character goes to the screen as it is written; nothing waits.
int32_t ConsoleFlush() { return 0; }

int32_t ConsoleClear() {
  DosRegisters r = {0x0600, static_cast<uint16_t>((Background | LightGrey) << 8),
                    0,      static_cast<uint16_t>((Rows - 1) << 8 | (Columns - 1)),
                    0,      0};
  Int10(&r);
  SetCursor(0, 0);
  return 0;
}

int32_t ConsoleReadLine() {
  // When standard input is the console, DOS edits the line and hands it
  // over when Enter is pressed: read it whole, since some DOS versions give
  // a one-byte read the CR alone and keep the LF back. A redirected input is
  // read one byte at a time up to the line feed, so nothing after the line
  // is taken from programs that read the same input later.
  uint16_t info;
  if (uint16_t error = DosDeviceInfo(StandardInput, &info)) return error;
  bool console = IsConsoleInput(info);
  for (;;) {
    uint16_t wanted = static_cast<uint16_t>(console ? sizeof LineBuffer : 1);
    uint16_t got;
    if (uint16_t error = DosRead(StandardInput, LineBuffer, wanted, &got)) return error;
    if (got == 0) return 0;
    for (uint16_t i = 0; i < got; i++) {
      if (LineBuffer[i] == '\n' || (console && LineBuffer[i] == '\r')) return 0;
    }
  }
}

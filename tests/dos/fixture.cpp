// The DOS programs the DOSBox tests carry and run. One source, built under
// several names; each definition adds one duty, done in this order:
//   FIXTURE_NAME  "EIGHT.EXE": writes "EIGHT.EXE ran", then "%" and the
//                 two file control blocks of its prefix (32 bytes at 5Ch)
//                 in hexadecimal, then one line " NAME" per file of the
//                 working directory to standard output, so a test sees the
//                 order of starts and what each start found, and then "=N",
//                 N the paragraphs of the memory block its parent (the
//                 launcher) keeps meanwhile;
//   FIXTURE_PAINT an attribute: clears the screen in it and puts the cursor
//                 at FIXTURE_CURSOR (row << 8 | column);
//   FIXTURE_KEYS  a list of BIOS key codes (scan code << 8 | character) put
//                 into the keyboard buffer, as if typed;
//   FIXTURE_SCREEN "\\EIGHT.SCR": writes the 4000 bytes of the text screen
//                 at B800:0000 (character, attribute) and the cursor's row
//                 and column to that file.
#include "runtime/dos/dos.h"

namespace {

#ifdef FIXTURE_NAME
// The disk transfer area that find first / find next fill; the name found
// starts at 1Eh.
uint8_t FindArea[43];

void ListFiles() {
  DosRegisters area = {0x1A00, 0, 0, Offset(FindArea), 0, 0};
  (void)Int21(&area);
  static const char all[] = "*.*";
  DosRegisters r = {0x4E00, 0, 0, Offset(all), 0, 0};
  for (bool failed = Int21(&r); !failed; failed = Int21(&r)) {
    DosPrint(" ");
    DosPrint(reinterpret_cast<const char*>(FindArea + 0x1E));
    DosPrint("\r\n");
    r = {0x4F00, 0, 0, 0, 0, 0};
  }
}

// DOS copies the two FCBs that EXEC was given to 5Ch and 6Ch of the
// prefix.
void WriteFcbs() {
  char line[1 + 64 + 2];
  line[0] = '%';
  for (uint16_t i = 0; i < 32; i++) {
    uint8_t b = PeekByte(ProgramSegment(), static_cast<uint16_t>(0x5C + i));
    line[1 + 2 * i] = "0123456789ABCDEF"[b >> 4];
    line[2 + 2 * i] = "0123456789ABCDEF"[b & 15];
  }
  line[65] = '\r';
  line[66] = '\n';
  uint16_t written;
  (void)DosWrite(StandardOutput, line, sizeof line, &written);
}

// The parent's prefix segment is at 16h in this program's prefix; DOS's
// memory control block for the parent's block lies in the paragraph before
// it and holds the block's size in paragraphs at 3.
void WriteParentBlockSize() {
  uint16_t self = ProgramSegment();
  uint16_t parent = static_cast<uint16_t>(PeekByte(self, 0x16) | PeekByte(self, 0x17) << 8);
  uint16_t block = static_cast<uint16_t>(parent - 1);
  uint16_t size = static_cast<uint16_t>(PeekByte(block, 3) | PeekByte(block, 4) << 8);
  char digits[8];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + size % 10);
    size = static_cast<uint16_t>(size / 10);
  } while (size != 0);
  char line[12];
  int at = 0;
  line[at++] = '=';
  while (n > 0) line[at++] = digits[--n];
  line[at++] = '\r';
  line[at++] = '\n';
  line[at] = 0;
  DosPrint(line);
}
#endif

#ifdef FIXTURE_SCREEN
enum : uint16_t { TextScreenSegment = 0xB800, ScreenBytes = 4000 };
uint8_t Screen[ScreenBytes + 2];

void DumpScreen() {
  CopyFromSegment(Screen, TextScreenSegment, 0, ScreenBytes);
  DosRegisters cursor = {0x0300, 0, 0, 0, 0, 0};
  Int10(&cursor);
  Screen[ScreenBytes] = static_cast<uint8_t>(cursor.dx >> 8);
  Screen[ScreenBytes + 1] = static_cast<uint8_t>(cursor.dx);
  uint16_t handle, written;
  if (DosCreate(FIXTURE_SCREEN, &handle) != 0) DosExit(1);
  if (DosWrite(handle, Screen, sizeof Screen, &written) != 0 || written != sizeof Screen) DosExit(1);
  (void)DosClose(handle);
}
#endif

}  // namespace

void DosEntry() {
#ifdef FIXTURE_NAME
  DosPrint(FIXTURE_NAME " ran\r\n");
  WriteFcbs();
  ListFiles();
  WriteParentBlockSize();
#endif
#ifdef FIXTURE_PAINT
  DosRegisters clear = {0x0600, FIXTURE_PAINT << 8, 0, 0x184F, 0, 0};
  Int10(&clear);
  DosRegisters cursor = {0x0200, 0, 0, FIXTURE_CURSOR, 0, 0};
  Int10(&cursor);
#endif
#ifdef FIXTURE_KEYS
  static const uint16_t keys[] = {FIXTURE_KEYS};
  for (uint16_t key : keys) {
    DosRegisters r = {0x0500, 0, key, 0, 0, 0};
    asm volatile("int $0x16" : "+a"(r.ax), "+c"(r.cx) : : "memory", "cc");
  }
#endif
#ifdef FIXTURE_SCREEN
  DumpScreen();
#endif
  DosExit(0);
}

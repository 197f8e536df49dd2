// The reader under DOS (READER.EXE): shows the text, R7.BIN, on the
// 80 x 25 text screen, written straight into video memory, and the author's
// note, TEXT.PAS, on F1. Keys come from the BIOS: arrows, Page Up / Down,
// Home and End move; b switches between the heavy and the normal font; Esc
// or q leaves.
//
// It uses the helpers: AMB2.COM loads its font at the start,
// THICK.COM and NORMAL.COM switch the look, CLEAR.COM puts the text mode
// back on the way out (and when it cannot be started, the reader sets the
// mode itself).
//
// The text is read a few records at a time, as the page needs them, so the
// reader holds no more than a screen and a small cache.
//
// When standard input is not the console the first page is drawn once and
// the program ends at once, leaving it on the screen.
#include "issue/programs/dos/machine.h"
#include "issue/programs/pager.h"

namespace {

enum : int32_t {
  Rows = 25,
  CachedRecords = 32,
  NoteCapacity = 2048,
};

// BIOS key codes: scan code << 8 | character.
enum : uint16_t {
  ScanUp = 0x48,
  ScanDown = 0x50,
  ScanPageUp = 0x49,
  ScanPageDown = 0x51,
  ScanHome = 0x47,
  ScanEnd = 0x4F,
  ScanF1 = 0x3B,
};

uint16_t TextFile;
uint8_t Cache[CachedRecords * RecordSize];
int32_t CacheFirst = -1;
uint8_t Note[NoteCapacity];
int32_t NoteSize;
uint8_t Cells[ScreenColumns * Rows * 2];

// Record `index` from the cache, reading the records from there on when it
// is not in it. What the file does not hold reads as empty records.
const uint8_t* Record(void*, int32_t index) {
  if (CacheFirst < 0 || index < CacheFirst || index >= CacheFirst + CachedRecords) {
    for (int32_t i = 0; i < CachedRecords * RecordSize; i++) Cache[i] = 0;
    CacheFirst = index;
    if (DosSeek(TextFile, static_cast<uint32_t>(index) * RecordSize) == 0) {
      uint16_t at = 0;
      uint16_t got;
      while (at < sizeof Cache &&
             DosRead(TextFile, Cache + at, static_cast<uint16_t>(sizeof Cache - at), &got) == 0 && got > 0) {
        at = static_cast<uint16_t>(at + got);
      }
    }
  }
  return Cache + (index - CacheFirst) * RecordSize;
}

void LoadNote() {
  uint16_t handle;
  if (DosOpen("TEXT.PAS", &handle) != 0) return;
  uint16_t got;
  if (DosRead(handle, Note, NoteCapacity, &got) == 0) NoteSize = got;
  (void)DosClose(handle);
}

void Show() { CopyToSegment(machine::TextSegment, 0, Cells, sizeof Cells); }

// Starts a helper; false when it could not be started.
bool Helper(const char* name) { return DosExec(name) == 0; }

PagerKey KeyOf(uint16_t code) {
  uint8_t character = static_cast<uint8_t>(code);
  switch (code >> 8) {
    case ScanUp: return KeyUp;
    case ScanDown: return KeyDown;
    case ScanPageUp: return KeyPageUp;
    case ScanPageDown: return KeyPageDown;
    case ScanHome: return KeyHome;
    case ScanEnd: return KeyEnd;
    case ScanF1: return KeyNote;
  }
  if (character == 27 || character == 'q' || character == 'Q') return KeyQuit;
  if (character == 'b' || character == 'B') return KeyHeavy;
  return KeyOther;
}

void Read(Pager* pager, Screen screen) {
  Helper("AMB2.COM");
  uint16_t cursor = machine::CursorShape();
  machine::SetCursorShape(0x2000);  // hidden
  bool heavy = false;
  bool note = false;
  bool draw = true;
  for (;;) {
    if (draw) {
      if (note) {
        DrawNote(Note, NoteSize, screen);
      } else {
        DrawPage(pager, RecordSource{Record, nullptr}, screen);
      }
      Show();
      draw = false;
    }
    PagerKey key = KeyOf(machine::NextKey());
    if (note) {
      note = false;
      draw = true;
      continue;
    }
    switch (PagerApply(pager, key)) {
      case ActionNone: break;
      case ActionRedraw: draw = true; break;
      case ActionNote: note = draw = true; break;
      case ActionHeavy:
        heavy = !heavy;
        Helper(heavy ? "THICK.COM" : "NORMAL.COM");
        break;
      case ActionQuit:
        if (!Helper("CLEAR.COM")) machine::SetVideoMode(machine::TextMode);
        machine::SetCursorShape(cursor);
        return;
    }
  }
}

}  // namespace

void DosEntry() {
  if (DosOpen("R7.BIN", &TextFile) != 0) {
    DosPrint("READER.EXE: R7.BIN cannot be opened\r\n");
    DosExit(1);
  }
  LoadNote();
  Screen screen = {Cells, ScreenColumns, Rows};
  Pager pager = PagerStart(UsedLines(RecordSource{Record, nullptr}), Rows);
  if (StandardInputIsConsole()) {
    Read(&pager, screen);
  } else {
    DrawPage(&pager, RecordSource{Record, nullptr}, screen);
    Show();
  }
  (void)DosClose(TextFile);
  DosExit(0);
}

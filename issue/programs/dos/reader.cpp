// The reader under DOS (READER.EXE): shows the issue's text, R7.BIN, on the
// 80 x 25 text screen, written straight into video memory, and the author's
// note, TEXT.PAS, on n or F1. Keys come from the BIOS: arrows, Page Up /
// Down, Home and End move; b switches between the heavy and the normal
// font; Esc or q leaves (in the note: goes back to the issue).
//
// It uses the issue's helpers: AMB2.COM loads its font at the start,
// THICK.COM and NORMAL.COM switch the look, CLEAR.COM puts the text mode
// back on the way out (and when it cannot be started, the reader sets the
// mode itself).
//
// The text is read a few records at a time, as the page needs them, so the
// reader holds no more than a screen and a small cache.
//
// When standard output is not the console (READER > FILE) the whole text,
// then the author's note after a blank line, is written to it as lines
// ended by CR LF. When standard input is not the
// console the first page is drawn once and the program ends at once,
// leaving it on the screen.
#include "issue/programs/dos/machine.h"
#include "issue/lib/pager.h"

namespace {

enum : int32_t {
  Columns = 80,
  Rows = 25,
  CachedRecords = 32,
};

const uint8_t LineEnd[] = {'\r', '\n'};

uint16_t TextFile;
uint8_t Cache[CachedRecords * RecordSize];
int32_t CacheFirst = -1;
uint8_t NoteBytes[NoteMaxBytes];
Note TheNote;
uint8_t Cells[Columns * Rows * 2];

// Record `index` from the cache, reading the records from there on when it
// is not in it. What the file does not hold reads as empty records.
const uint8_t* Record(void*, int32_t index) {
  if (CacheFirst < 0 || index < CacheFirst || index >= CacheFirst + CachedRecords) {
    for (int32_t i = 0; i < CachedRecords * RecordSize; i++) Cache[i] = 0;
    // Moving back, the records before this one come next.
    CacheFirst = index < CacheFirst && index >= CachedRecords - 1 ? index - (CachedRecords - 1) : index;
    if (DosSeek(TextFile, static_cast<uint32_t>(CacheFirst) * RecordSize) == 0) {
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

const RecordSource Issue = {Record, nullptr};

void LoadNote() {
  uint16_t handle;
  uint16_t got = 0;
  if (DosOpen("TEXT.PAS", &handle) == 0) {
    if (DosRead(handle, NoteBytes, NoteMaxBytes, &got) != 0) got = 0;
    (void)DosClose(handle);
  }
  NoteStart(&TheNote, NoteBytes, got);
}

void WriteLines(TextSource text) {
  for (int32_t index = 0; index < text.Count; index++) {
    const uint8_t* bytes;
    int32_t length = text.Line(text.Context, index, &bytes);
    uint16_t written;
    (void)DosWrite(StandardOutput, bytes, static_cast<uint16_t>(length), &written);
    (void)DosWrite(StandardOutput, LineEnd, sizeof LineEnd, &written);
  }
}

// The text, then the author's note after a blank line.
void WriteText(TextSource issue, TextSource note) {
  WriteLines(issue);
  uint16_t written;
  (void)DosWrite(StandardOutput, LineEnd, sizeof LineEnd, &written);
  WriteLines(note);
}

void Show() { CopyToSegment(machine::TextSegment, 0, Cells, sizeof Cells); }

// Starts a helper; false when it could not be started.
bool Helper(const char* name) { return DosExec(name) == 0; }

void Read(TextSource issue, TextSource note, Screen screen) {
  Helper("AMB2.COM");
  uint16_t cursor = machine::CursorShape();
  machine::SetCursorShape(0x2000);  // hidden
  Reader reader = ReaderStart(issue, note, Columns, Rows);
  bool heavy = false;
  bool draw = true;
  for (;;) {
    if (draw) {
      ReaderDraw(&reader, issue, note, screen);
      Show();
      draw = false;
    }
    switch (ReaderApply(&reader, issue, note, BiosKey(machine::NextKey()))) {
      case ActionNone: break;
      case ActionNote: break;  // the reader opens the note itself
      case ActionRedraw: draw = true; break;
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
  Screen screen = {Cells, Columns, Rows};
  TextSource issue = IssueText(&Issue);
  uint16_t output;
  if (DosDeviceInfo(StandardOutput, &output) == 0 && !IsConsoleOutput(output)) {
    WriteText(issue, NoteText(&TheNote));
  } else if (StandardInputIsConsole()) {
    Read(issue, NoteText(&TheNote), screen);
  } else {
    Pager pager = PagerStart(issue, Columns, Rows);
    DrawPage(&pager, issue, screen);
    Show();
  }
  (void)DosClose(TextFile);
  DosExit(0);
}

// The reader on Windows (READER.EXE): shows the text, R7.BIN, a
// screenful at a time in the console's alternate screen, and the author's
// note, TEXT.PAS, on F1. Arrows, Page Up / Down, Home and End move; b
// switches between the heavy and the normal look; Esc or q leaves.
//
// The helpers are used when they are there: AMB2.COM at the start
// (it loads the reader's font where there is one to load), THICK.COM and
// NORMAL.COM for the look, CLEAR.COM on the way out.
//
// Without the console on standard input the first page is drawn once and
// the program ends; without one on standard output it is written as plain
// text.
#include <windows.h>

#include "issue/programs/pager.h"
#include "issue/programs/windows/console.h"
#include "platform/codepage.h"
#include "runtime/windows/runtime.h"

namespace {

constexpr int32_t MaxRows = 200;
constexpr int32_t NoteCapacity = 8192;

uint8_t Records[RecordCount * RecordSize];
uint8_t Note[NoteCapacity];
int32_t NoteSize;
uint8_t Cells[ScreenColumns * MaxRows * 2];

const uint8_t* Record(void*, int32_t index) { return Records + index * RecordSize; }

Screen MakeScreen(int32_t columns, int32_t rows) {
  Screen screen;
  screen.Cells = Cells;
  screen.Columns = columns < ScreenColumns ? columns : ScreenColumns;
  screen.Rows = rows < MaxRows ? rows : MaxRows;
  if (screen.Rows < 3) screen.Rows = 3;
  return screen;
}

// The SGR sequence for a PC text attribute: light grey on black is the
// console's own colours.
void OutAttribute(uint8_t attribute) {
  if (attribute == AttributeText) {
    Out("\x1b[39;49m");
    return;
  }
  static const char Sgr[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  int32_t foreground = attribute & 15;
  int32_t background = (attribute >> 4) & 7;
  char sequence[] = {'\x1b', '[', foreground >= 8 ? '9' : '3', Sgr[foreground & 7], ';', '4', Sgr[background],
                     'm', 0};
  Out(sequence);
}

// Sends the cells to the console, row by row from the top left corner,
// each character as its code page 437 glyph.
void Show(Screen screen, bool styled) {
  int32_t last = -1;
  for (int32_t row = 0; row < screen.Rows; row++) {
    if (styled) {
      Out("\x1b[");
      OutNumber(row + 1);
      Out(";1H");
    }
    int32_t end = screen.Columns;
    if (!styled) {
      while (end > 0 && (screen.Cells[(row * screen.Columns + end - 1) * 2] == ' ' ||
                         screen.Cells[(row * screen.Columns + end - 1) * 2] == 0)) {
        end--;
      }
    }
    for (int32_t x = 0; x < end; x++) {
      const uint8_t* cell = screen.Cells + (row * screen.Columns + x) * 2;
      if (styled && cell[1] != last) {
        OutAttribute(cell[1]);
        last = cell[1];
      }
      OutUnit(Cp437Unicode(cell[0]));
    }
    if (!styled) Out("\r\n");
  }
  if (styled) Out("\x1b[39;49m");
}

void DrawOnce() {
  int32_t columns = 80, rows = 25;
  bool styled = ConsoleDrawable() && ConsoleVirtualTerminal();
  if (styled) {
    ConsoleSize(&columns, &rows);
    // The last row stays free for the cursor, so nothing scrolls.
    rows--;
  }
  Screen screen = MakeScreen(columns, rows);
  Pager pager = PagerStart(UsedLines(RecordSource{Record, nullptr}), screen.Rows);
  DrawPage(&pager, RecordSource{Record, nullptr}, screen);
  if (styled) Out("\x1b[2J");
  Show(screen, styled);
  if (styled) {
    Out("\x1b[");
    OutNumber(screen.Rows + 1);
    Out(";1H");
  }
  ConsoleFlush();
}

void Read() {
  RunHelper("AMB2.COM");
  ConsoleEnter();
  int32_t columns, rows;
  ConsoleSize(&columns, &rows);
  Screen screen = MakeScreen(columns, rows);
  int32_t lines = UsedLines(RecordSource{Record, nullptr});
  Pager pager = PagerStart(lines, screen.Rows);
  bool heavy = false;
  bool note = false;
  bool draw = true;
  for (;;) {
    if (ConsoleResized()) {
      ConsoleSize(&columns, &rows);
      screen = MakeScreen(columns, rows);
      int32_t top = pager.Top;
      pager = PagerStart(lines, screen.Rows);
      // Keeps the same first line where the new size allows it.
      while (pager.Top < top && PagerApply(&pager, KeyDown) == ActionRedraw) {
      }
      Out("\x1b[2J");
      draw = true;
    }
    if (draw) {
      if (note) {
        DrawNote(Note, NoteSize, screen);
      } else {
        DrawPage(&pager, RecordSource{Record, nullptr}, screen);
      }
      Show(screen, true);
      ConsoleFlush();
      draw = false;
    }
    PagerKey key;
    if (!ConsoleReadKey(-1, &key)) continue;
    if (note) {
      note = false;
      draw = true;
      continue;
    }
    switch (PagerApply(&pager, key)) {
      case ActionNone: break;
      case ActionRedraw: draw = true; break;
      case ActionNote: note = true; draw = true; break;
      case ActionHeavy:
        heavy = !heavy;
        RunHelper(heavy ? "THICK.COM" : "NORMAL.COM");
        draw = true;
        break;
      case ActionQuit:
        if (heavy) RunHelper("NORMAL.COM");
        RunHelper("CLEAR.COM");
        ConsoleLeave();
        return;
    }
  }
}

}  // namespace

void WindowsEntry() {
  if (LoadFile("R7.BIN", Records, sizeof Records) < 0) {
    Out("READER.EXE: R7.BIN cannot be opened\r\n");
    Finish(1);
  }
  int32_t size = LoadFile("TEXT.PAS", Note, NoteCapacity);
  NoteSize = size < 0 ? 0 : size;
  if (ConsoleInteractive()) {
    Read();
  } else {
    DrawOnce();
  }
  Finish(0);
}

// The reader on POSIX and on Windows (READER.EXE): shows the issue's text,
// R7.BIN, a screenful at a time in the console's alternate screen, laid out
// for its width and laid out again when it changes, and the author's note,
// TEXT.PAS, on n or F1. Arrows, Page Up / Down, Home and End move; b
// switches between the heavy and the normal look; Esc or q leaves (in the
// note: goes back to the issue).
//
// The issue's helpers are used when they are there: AMB2.COM at the start
// (it loads the reader's font where there is one to load), THICK.COM and
// NORMAL.COM for the look, CLEAR.COM on the way out.
//
// Under NO_COLOR the bars are drawn in reverse video. Where the output is
// plain text (not a console, TERM=dumb) the whole text is written, every
// line of it, and the author's note after it, and the program ends;
// with the console on standard output but not on standard input, the first page is drawn once.
#include "issue/programs/console.h"
#include "issue/lib/pager.h"
#include "codepage/codepage.h"

namespace {

constexpr int32_t MaxColumns = 512;
constexpr int32_t MaxRows = 256;
constexpr int32_t NoteCapacity = 8192;

uint8_t Records[RecordCount * RecordSize];
uint8_t NoteBytes[NoteCapacity];
Note TheNote;
uint8_t Cells[MaxColumns * MaxRows * 2];

const uint8_t* Record(void*, int32_t index) { return Records + index * RecordSize; }
const RecordSource Issue = {Record, nullptr};

Screen MakeScreen(int32_t columns, int32_t rows) {
  Screen screen;
  screen.Cells = Cells;
  screen.Columns = columns < MaxColumns ? columns : MaxColumns;
  if (screen.Columns < 1) screen.Columns = 1;
  screen.Rows = rows < MaxRows ? rows : MaxRows;
  if (screen.Rows < 3) screen.Rows = 3;
  return screen;
}

// The SGR sequence for a PC text attribute: light grey on black is the
// console's own colours. Without colours, the bars are in reverse video.
void OutAttribute(uint8_t attribute, bool colour) {
  if (!colour) {
    Out(attribute == AttributeText ? "\x1b[27m" : "\x1b[7m");
    return;
  }
  if (attribute == AttributeText) {
    Out("\x1b[39;49m");
    return;
  }
  static const char Sgr[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  int32_t foreground = attribute & 15;
  int32_t background = (attribute >> 4) & 7;
  if (foreground == 0) {
    // Black as the 256-colour palette's, which bold (the heavy look) leaves
    // black: terminals show bold in colour 0 as dark grey, unreadable on
    // the light grey of the status line.
    char sequence[] = {'\x1b', '[', '3', '8', ';', '5', ';', '1', '6', ';', '4', Sgr[background], 'm', 0};
    Out(sequence);
    return;
  }
  char sequence[] = {'\x1b', '[', foreground >= 8 ? '9' : '3', Sgr[foreground & 7], ';', '4', Sgr[background],
                     'm',    0};
  Out(sequence);
}

// Sends the cells to the console, row by row from the top left corner,
// each character as its code page 437 glyph.
void Show(Screen screen) {
  bool colour = ConsoleColour();
  int32_t last = -1;
  for (int32_t row = 0; row < screen.Rows; row++) {
    OutMoveTo(row, 0);
    for (int32_t x = 0; x < screen.Columns; x++) {
      const uint8_t* cell = screen.Cells + (row * screen.Columns + x) * 2;
      if (cell[1] != last) {
        OutAttribute(cell[1], colour);
        last = cell[1];
      }
      OutUnit(Cp437Unicode(cell[0]));
    }
  }
  Out(colour ? "\x1b[39;49m" : "\x1b[27m");
}

// Writes every line of the text, each with its line end.
void WriteLines(TextSource text) {
  for (int32_t index = 0; index < text.Count; index++) {
    const uint8_t* bytes;
    int32_t length = text.Line(text.Context, index, &bytes);
    while (length > 0 && bytes[length - 1] == ' ') length--;
    for (int32_t k = 0; k < length; k++) OutUnit(Cp437Unicode(bytes[k]));
    OutLineEnd();
  }
}

// The issue as plain text: its text, then the author's note after a blank
// line, all after a line end of its own, so that the text starts on a line
// of its own after the launcher's waiting line.
void WriteText(TextSource issue, TextSource note) {
  OutLineEnd();
  WriteLines(issue);
  OutLineEnd();
  WriteLines(note);
  ConsoleFlush();
}

void DrawOnce(TextSource text) {
  int32_t columns, rows;
  ConsoleSize(&columns, &rows);
  // The last row stays free for the cursor, so nothing scrolls.
  rows--;
  Screen screen = MakeScreen(columns, rows);
  Pager pager = PagerStart(text, screen.Columns, screen.Rows);
  DrawPage(&pager, text, screen);
  Out("\x1b[2J");
  Show(screen);
  OutMoveTo(screen.Rows, 0);
  ConsoleFlush();
}

void Read(TextSource issue, TextSource note) {
  RunHelper("AMB2.COM");
  ConsoleEnter();
  int32_t columns, rows;
  ConsoleSize(&columns, &rows);
  Screen screen = MakeScreen(columns, rows);
  Reader reader = ReaderStart(issue, note, screen.Columns, screen.Rows);
  bool heavy = false;
  bool draw = true;
  for (;;) {
    if (ConsoleResized()) {
      ConsoleSize(&columns, &rows);
      screen = MakeScreen(columns, rows);
      ReaderResize(&reader, issue, note, screen.Columns, screen.Rows);
      Out("\x1b[2J");
      draw = true;
    }
    if (draw) {
      ReaderDraw(&reader, issue, note, screen);
      Show(screen);
      ConsoleFlush();
      draw = false;
    }
    PagerKey key;
    if (!ConsoleReadKey(-1, &key)) continue;
    switch (ReaderApply(&reader, issue, note, key)) {
      case ActionNone: break;
      case ActionRedraw: draw = true; break;
      case ActionHeavy:
        heavy = !heavy;
        RunHelper(heavy ? "THICK.COM" : "NORMAL.COM");
        draw = true;
        break;
      case ActionNote: break;  // the reader opens the note itself
      case ActionQuit:
        if (heavy) RunHelper("NORMAL.COM");
        RunHelper("CLEAR.COM");
        ConsoleLeave();
        return;
    }
  }
}

}  // namespace

int32_t ProgramMain() {
  if (LoadFile("R7.BIN", Records, sizeof Records) < 0) {
    ConsoleComplain("R7.BIN", nullptr);
    return 1;
  }
  int32_t size = LoadFile("TEXT.PAS", NoteBytes, NoteCapacity);
  NoteStart(&TheNote, NoteBytes, size < 0 ? 0 : size);
  TextSource issue = IssueText(&Issue);
  if (ConsolePlain()) {
    WriteText(issue, NoteText(&TheNote));
  } else if (ConsoleInteractive()) {
    Read(issue, NoteText(&TheNote));
  } else {
    DrawOnce(issue);
  }
  return 0;
}

// The reader's pages: which records of the issue's text a screen shows,
// how each key moves through them, and the screen they make, drawn into a
// grid of character cells. Freestanding, so the DOS and the POSIX reader
// share it and a test can read the grid back.
//
// The issue's text (R7.BIN) is RecordCount records of RecordSize bytes, each
// a counted string of up to RecordText characters.
#ifndef ISSUE_PROGRAMS_PAGER_H
#define ISSUE_PROGRAMS_PAGER_H

#include <stdint.h>

enum : int32_t {
  RecordCount = 760,
  RecordSize = 78,
  RecordText = 77,
  ScreenColumns = 80,
};

// Cell attributes, as the PC text screen has them (background in the high
// four bits, foreground in the low four).
enum : uint8_t {
  AttributeText = 0x07,
  AttributeTitle = 0x1F,
  AttributeStatus = 0x70,
};

// A grid of Columns x Rows cells, each a character byte (code page 437)
// followed by its attribute byte: the layout of the PC's text memory.
struct Screen {
  uint8_t* Cells;
  int32_t Columns;
  int32_t Rows;
};

// Where the records come from: Record returns the RecordSize bytes of
// record `index` (0 to RecordCount - 1).
struct RecordSource {
  const uint8_t* (*Record)(void* context, int32_t index);
  void* Context;
};

enum PagerKey : int32_t {
  KeyOther,
  KeyUp,
  KeyDown,
  KeyPageUp,
  KeyPageDown,
  KeyHome,
  KeyEnd,
  KeyQuit,   // Esc or q
  KeyNote,   // F1
  KeyHeavy,  // b: heavy or normal text
};

enum PagerAction : int32_t {
  ActionNone,    // nothing changes
  ActionRedraw,  // the page moved
  ActionQuit,
  ActionNote,
  ActionHeavy,
};

// Where the reader stands: the first record shown, the number of records
// that hold the text (up to and including the last one that is not empty),
// and how many of them a page shows.
struct Pager {
  int32_t Top;
  int32_t Lines;
  int32_t PageRows;
};

// The number of records up to and including the last one that is not
// empty; at least 1, so an empty text still has a page.
int32_t UsedLines(RecordSource records);

// The reader at the start of the text, for a screen of `screenRows` rows:
// the first is the title line, the last the status line.
Pager PagerStart(int32_t lines, int32_t screenRows);

// Applies one key. Up and Down move a line, Page Up and Page Down a page,
// Home and End go to the first and the last page; the page never starts
// before the first record, nor so late that the last page is not full
// (unless the whole text fits on one page).
PagerAction PagerApply(Pager* pager, PagerKey key);

// The page number shown: that of the page holding the last line on the
// screen, counted from 1, out of PagerPages.
int32_t PagerPage(const Pager* pager);
int32_t PagerPages(const Pager* pager);

// Draws the title line, the page's records and the status line.
void DrawPage(const Pager* pager, RecordSource records, Screen screen);

// Draws the author's note: `text` of `size` bytes, lines ended by CR LF,
// below a title line, with a status line at the bottom.
void DrawNote(const uint8_t* text, int32_t size, Screen screen);

#endif

// The reader's pages: how the issue's text (R7.BIN) and the author's note
// (TEXT.PAS) are laid out on a screen of any size, how each key moves
// through them, and the screens they make, drawn into a grid of character
// cells. Freestanding, so that the reader of every target (DOS, POSIX and
// Windows) shares it and a test can read the grid back.
//
// On a screen narrower than the width the text's lines were filled to, a
// paragraph (a line and the lines after it that continue it: each at the
// indentation the first one's continuations take, and each begun with a
// word that did not fit on the line before) is laid out as one line, its
// lines joined by a blank; on a wider screen every line is its own.
// A line wider than the screen wraps between words onto continuation lines,
// which take the line's indentation (and two more after a "- " list mark),
// never more than half the screen; a word wider than the screen is cut. A
// centred line (set in by eight blanks or more, about as far from either
// edge of 80 columns) is centred again on a narrower screen, and it and a
// rule (a run of one of - = _ * ~) are cut to the screen, never wrapped.
// The bars' key hints shorten before they go, and q to leave always shows.
#ifndef ISSUE_LIB_PAGER_H
#define ISSUE_LIB_PAGER_H

#include <stdint.h>

#include "issue/lib/r7bin.h"

enum : int32_t {
  NoteLines = 400,      // lines of the note a reader keeps apart; the rest is not shown
  NoteMaxBytes = 2048,  // bytes of the note that every reader keeps (the DOS reader no more)
};

// Cell attributes, as the PC text screen has them (background in the high
// four bits, foreground in the low four).
enum : uint8_t {
  AttributeText = 0x07,
  AttributeTitle = 0x1F,
  AttributeStatus = 0x70,
  AttributeFound = 0x70,
};

// A grid of Columns x Rows cells, each a character byte (code page 437)
// followed by its attribute byte: the layout of the PC's text memory.
struct Screen {
  uint8_t* Cells;
  int32_t Columns;
  int32_t Rows;
};

// Where R7.BIN's records come from: Record returns the RecordSize bytes of
// record `index` (0 to RecordCount - 1).
struct RecordSource {
  const uint8_t* (*Record)(void* context, int32_t index);
  void* Context;
};

// Lines of text as the pager takes them: Line points `text` at line `index`
// (0 to Count - 1) and returns its length. Count is at least 1. Width is
// the width the text's lines were filled to (a paragraph's lines are
// joined on a narrower screen); 0 when they are never joined.
struct TextSource {
  int32_t (*Line)(void* context, int32_t index, const uint8_t** text);
  void* Context;
  int32_t Count;
  int32_t Width;
};

// The number of records up to and including the last one that is not
// empty; at least 1, so an empty text still has a page.
int32_t UsedLines(RecordSource records);

// The issue's text as lines: the records up to the last one used. `records`
// must outlive the source.
TextSource IssueText(const RecordSource* records);

// The author's note: `size` bytes of text, lines ended by CR LF (or LF, or
// CR alone), cut into lines once; a final line end makes no empty line.
// Its lines were filled to the width of the longest.
struct Note {
  const uint8_t* Text;
  int32_t Size;
  int32_t Count;
  int32_t Width;
  int32_t Starts[NoteLines + 1];  // where each line starts, and where the last one's line end ends
};
void NoteStart(Note* note, const uint8_t* text, int32_t size);
TextSource NoteText(Note* note);

// The unit of the layout that begins at line `line` on a screen `columns`
// wide: the paragraph it begins, or the line alone (see above). Points
// `bytes` at its characters, good until the next call of any function
// here; sets `lines` to how many lines it takes in (at least 1) and
// returns its length. At most UnitLines lines and UnitSize characters
// make one; a longer paragraph goes on in the next unit.
enum : int32_t { UnitLines = 32, UnitSize = 2048 };
int32_t LayoutUnit(TextSource text, int32_t line, int32_t columns, const uint8_t** bytes, int32_t* lines);

// One screen line of a text line: `Length` characters from `Start`, shown
// from column `Indent`; `Next` is where the following piece starts (the
// line's length after the last piece).
struct Piece {
  int32_t Start;
  int32_t Length;
  int32_t Indent;
  int32_t Next;
};

// The first piece of a line of `length` characters on a screen `columns`
// wide (at least 1), and the one after `piece`; NextPiece returns false
// after the last. Every line, even an empty one, has a first piece.
void FirstPiece(const uint8_t* text, int32_t length, int32_t columns, Piece* piece);
bool NextPiece(const uint8_t* text, int32_t length, int32_t columns, Piece* piece);

enum PagerKey : int32_t {
  KeyOther,
  KeyUp,
  KeyDown,
  KeyPageUp,
  KeyPageDown,
  KeyHome,
  KeyEnd,
  KeyQuit,   // Esc or q
  KeyNote,   // n or F1
  KeyHeavy,  // b: heavy or normal text
  // A character typed: KeyTyped + its code (1 to 127). The consoles pass
  // every such character on so; the reader takes the commands from it
  // (KeyForCharacter), or the character itself while a section number or
  // a word to find is typed.
  KeyTyped = 0x100,
};

// The key for character `c` typed: KeyTyped + c for 1 to 127, else
// KeyOther.
PagerKey TypedKey(uint32_t c);

// The key a character typed stands for, on every target: Esc, q and Ctrl-C
// leave, b switches the look, n is the note, k and j move a line up and
// down (Enter down), the space bar a page down; anything else is KeyOther.
// The keys that come as codes of their own (the arrows, Page Up / Down,
// Home, End, F1) each console decodes itself.
PagerKey KeyForCharacter(uint32_t character);

// The key a PC keyboard code stands for, as the BIOS gives it (INT 16h:
// scan code << 8 | character): a code with a character (anything but 0
// and 0xE0) is that character, as TypedKey, so the keypad's digits under
// Num Lock, which come with the scan codes of the keys they move by
// otherwise, are digits; a code without one is the key its scan code
// names (the arrows, Page Up / Down, Home, End, F1), or KeyOther.
PagerKey BiosKey(uint16_t code);

enum PagerAction : int32_t {
  ActionNone,    // nothing changes
  ActionRedraw,  // the page moved
  ActionQuit,
  ActionNote,
  ActionHeavy,
};

// Where the reader stands in one text laid out for one screen: the first
// screen line shown (Top, counted over the whole text) and the unit of the
// layout (by its first line) and piece it is; the text's lines, its screen
// lines, and how many of them a page shows.
struct Pager {
  int32_t Top;
  int32_t TopLine;
  int32_t TopPiece;
  int32_t Lines;
  int32_t ScreenLines;
  int32_t Columns;
  int32_t PageRows;
};

// The reader at the start of `text`, laid out for a screen of `columns` x
// `screenRows`: the first row is the title line, the last the status line.
Pager PagerStart(TextSource text, int32_t columns, int32_t screenRows);

// Lays the text out again for another screen; the line at the top stays at
// the top, from the piece that holds its first character shown before,
// unless the page would then end past the text.
void PagerResize(Pager* pager, TextSource text, int32_t columns, int32_t screenRows);

// Applies one key. Up and Down move a screen line, Page Up and Page Down a
// page, Home and End go to the first and the last page; the page never
// starts before the first line, nor so late that the last page is not full
// (unless the whole text fits on one page).
PagerAction PagerApply(Pager* pager, TextSource text, PagerKey key);

// The page number shown: that of the page holding the last screen line
// shown, counted from 1, out of PagerPages.
int32_t PagerPage(const Pager* pager);
int32_t PagerPages(const Pager* pager);

// The issue's title: its first line that holds more than blanks, without
// the blanks around it. Sets `title` and returns its length (0 for none).
int32_t IssueTitle(TextSource text, const uint8_t** title);

// Draws the title line (the issue's title and where the note is), the
// page's lines and the status line (where the page is and the keys).
void DrawPage(const Pager* pager, TextSource text, Screen screen);

// Draws the author's note the same way, under its own title, with the keys
// that work in it.
void DrawNote(const Pager* pager, TextSource note, Screen screen);

// The whole reader: the issue and the note, each with its place, and which
// of them is shown. In the issue, n and F1 open the note, Esc and q leave;
// in the note, Esc, q, n and F1 go back to the issue. The moving keys and
// b work in both. A section's number from the contents and Enter go to
// that section ("N." at the start of a line); / and a word and Enter find
// the word (in upper or lower case) from the line after the top on, and f
// (or / and Enter alone) its next match, going round at the end. While a
// number or a word is typed, Backspace takes back a character and Esc
// gives up; the status line shows what is typed, then what came of it, and
// the word found is marked on the page (AttributeFound) until the next key.
enum : int32_t { ReaderInputSize = 32 };
enum ReaderTyping : int32_t {
  TypingNone,
  TypingSection,
  TypingWord,
  NoSuchSection,  // shown until the next key
  WordNotFound,
};
struct Reader {
  Pager Issue;
  Pager Notes;
  bool InNote;
  ReaderTyping Typing;
  uint8_t Input[ReaderInputSize];  // the number or the word being typed
  int32_t InputLength;
  uint8_t Word[ReaderInputSize];  // the word last looked for
  int32_t WordLength;
  bool Marked;  // the word just found is marked on the page, until the next key
};

Reader ReaderStart(TextSource issue, TextSource note, int32_t columns, int32_t screenRows);
void ReaderResize(Reader* reader, TextSource issue, TextSource note, int32_t columns, int32_t screenRows);
// ActionNone, ActionRedraw, ActionHeavy or ActionQuit (leave the reader).
PagerAction ReaderApply(Reader* reader, TextSource issue, TextSource note, PagerKey key);
void ReaderDraw(const Reader* reader, TextSource issue, TextSource note, Screen screen);

#endif

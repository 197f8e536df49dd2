// libFuzzer target: the reader's pages (issue/lib/pager.h) on any
// R7.BIN and any note, through any keys and changes of screen size. At
// the start and after every resize each unit of the layout is cut into
// pieces that fit the screen and move forward, and the screen lines before
// each unit are counted, once for each width (a layout is the text's and
// the width's alone); after every step the reader's place lies within its
// text, on a unit's first line, where those counts put it.
// After every resize and after the last step a drawn screen has every
// cell written, the title line and the status line across, and the text
// rows in the text's colour but for the word just found, marked where it
// shows.
//
// The input: a byte for the columns (1 + byte) and one for the rows
// (3 + byte % 62), the note's size (two bytes, little-endian) and the note,
// a count of steps and the steps, then R7.BIN's records, zero-filled past
// the end. A step's byte B is the key B % 16 below KeyHeavy + 1, a new
// size in the two bytes that follow for 10 to 13 and 26 to 29 (B % 16 of
// 10 to 13 below 64: one step in sixteen, as a layout costs much more than
// a key), and else the character typed that the next byte gives.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "issue/lib/pager.h"

namespace {

constexpr int32_t NoteCapacity = 8192;  // as much as the POSIX reader reads
constexpr int32_t Keys = KeyHeavy + 1;

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "reader_fuzz: %s\n", what);
  abort();
}

const uint8_t* Record(void* context, int32_t index) {
  if (index < 0 || index >= RecordCount) Fail("a record out of range");
  return static_cast<const uint8_t*>(context) + index * RecordSize;
}

struct Cursor {
  const uint8_t* Data;
  size_t Size;
  size_t At;
  int32_t Next() { return At < Size ? Data[At++] : 0; }
};

// The pieces of the unit at `line`; sets `lines` to the lines it takes in.
int32_t Pieces(TextSource text, int32_t line, int32_t columns, int32_t* lines) {
  const uint8_t* bytes;
  int32_t length = LayoutUnit(text, line, columns, &bytes, lines);
  if (length < 0) Fail("a negative unit length");
  if (*lines < 1 || line + *lines > text.Count) Fail("a unit outside the text");
  Piece piece;
  FirstPiece(bytes, length, columns, &piece);
  int32_t count = 0;
  int32_t end = 0;
  do {
    if (piece.Start < end || piece.Length < 0 || piece.Start + piece.Length > length)
      Fail("a piece outside its line");
    if (piece.Indent < 0 || piece.Indent + piece.Length > columns) Fail("a piece wider than the screen");
    if (piece.Next <= piece.Start && piece.Next < length) Fail("a piece that does not move on");
    if (piece.Next < piece.Start + piece.Length) Fail("the next piece starts inside this one");
    end = piece.Next;
    count++;
  } while (NextPiece(bytes, length, columns, &piece));
  return count;
}

// One text's layout, counted once for a screen width: for each line that
// begins a unit, the screen lines before it and its pieces; -1 for the
// others; and the screen lines of all.
struct Layout {
  int32_t Columns;
  std::vector<int32_t> Before;
  std::vector<int32_t> Count;
  int32_t ScreenLines;
};

// The layouts of one text met so far, one for each width; `current` the
// one of the pager's width.
struct Layouts {
  std::vector<Layout> Widths;
  const Layout* Current;
};

void CheckLayout(const Pager& pager, TextSource text, Layouts* layouts) {
  for (const Layout& layout : layouts->Widths) {
    if (layout.Columns != pager.Columns) continue;
    if (layout.ScreenLines != pager.ScreenLines) Fail("ScreenLines wrong");
    layouts->Current = &layout;
    return;
  }
  Layout layout;
  layout.Columns = pager.Columns;
  layout.Before.assign(static_cast<size_t>(text.Count), -1);
  layout.Count.assign(static_cast<size_t>(text.Count), -1);
  int32_t screenLines = 0;
  for (int32_t line = 0, lines; line < text.Count; line += lines) {
    int32_t pieces = Pieces(text, line, pager.Columns, &lines);
    layout.Before[static_cast<size_t>(line)] = screenLines;
    layout.Count[static_cast<size_t>(line)] = pieces;
    screenLines += pieces;
  }
  if (screenLines != pager.ScreenLines) Fail("ScreenLines wrong");
  layout.ScreenLines = screenLines;
  layouts->Widths.push_back(std::move(layout));
  layouts->Current = &layouts->Widths.back();
}

void CheckPlace(const Pager& pager, const Layouts& layouts) {
  const Layout& layout = *layouts.Current;
  if (pager.TopLine < 0 || pager.TopLine >= pager.Lines) Fail("the top line outside the text");
  int32_t before = layout.Before[static_cast<size_t>(pager.TopLine)];
  if (before < 0) Fail("the top line inside a unit");
  int32_t pieces = layout.Count[static_cast<size_t>(pager.TopLine)];
  if (pager.TopPiece < 0 || pager.TopPiece >= pieces) Fail("the top piece outside its line");
  if (pager.Top != before + pager.TopPiece) Fail("Top and the top line disagree");
  int32_t last = pager.ScreenLines - pager.PageRows;
  if (pager.Top < 0 || pager.Top > (last < 0 ? 0 : last)) Fail("Top past the last full page");
  if (PagerPage(&pager) < 1 || PagerPage(&pager) > PagerPages(&pager)) Fail("a page number out of range");
}

uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// Whether the marked cell at `x` of a text row lies in a place that shows
// the word found, all of it marked.
bool InWord(const uint8_t* row, int32_t columns, int32_t x, const Reader& reader) {
  int32_t count = reader.WordLength;
  for (int32_t start = x - count + 1; start <= x; start++) {
    if (start < 0 || start + count > columns) continue;
    int32_t k = 0;
    while (k < count && Lower(row[2 * (start + k)]) == Lower(reader.Word[k]) &&
           row[2 * (start + k) + 1] == AttributeFound)
      k++;
    if (k == count) return true;
  }
  return false;
}

void CheckScreen(const Reader& reader, TextSource issue, TextSource note, int32_t columns, int32_t rows) {
  size_t size = static_cast<size_t>(columns) * static_cast<size_t>(rows) * 2;
  uint8_t* cells = static_cast<uint8_t*>(malloc(size));
  memset(cells, 0, size);  // no attribute of the reader's is 0
  ReaderDraw(&reader, issue, note, Screen{cells, columns, rows});
  bool marked = reader.Marked && reader.WordLength > 0;
  for (int32_t row = 0; row < rows; row++) {
    const uint8_t* line = cells + row * columns * 2;
    for (int32_t x = 0; x < columns; x++) {
      uint8_t attribute = line[2 * x + 1];
      uint8_t want = row == 0 ? AttributeTitle : row == rows - 1 ? AttributeStatus : AttributeText;
      if (attribute == want) continue;
      if (row > 0 && row < rows - 1 && attribute == AttributeFound && marked && InWord(line, columns, x, reader))
        continue;
      Fail("a cell not drawn as its row is");
    }
  }
  free(cells);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Cursor in = {data, size, 0};
  int32_t columns = 1 + in.Next();
  int32_t rows = 3 + in.Next() % 62;
  int32_t noteSize = in.Next();
  noteSize |= in.Next() << 8;
  if (noteSize > NoteCapacity) noteSize = NoteCapacity;
  if (static_cast<size_t>(noteSize) > size - in.At) noteSize = static_cast<int32_t>(size - in.At);
  // Buffers of exactly their sizes, so that the sanitizer sees any byte
  // read past them.
  uint8_t* noteBytes = static_cast<uint8_t*>(malloc(noteSize ? static_cast<size_t>(noteSize) : 1));
  memcpy(noteBytes, data + in.At, static_cast<size_t>(noteSize));
  in.At += static_cast<size_t>(noteSize);
  int32_t steps = in.Next();
  size_t stepsAt = in.At;
  in.At += static_cast<size_t>(steps);
  if (in.At > size) in.At = size;
  uint8_t* records = static_cast<uint8_t*>(calloc(RecordCount, RecordSize));
  size_t left = size - in.At;
  memcpy(records, data + in.At,
         left < size_t{RecordCount * RecordSize} ? left : size_t{RecordCount * RecordSize});

  static Note note;
  NoteStart(&note, noteBytes, noteSize);
  if (note.Count < 1 || note.Count > NoteLines) Fail("a note without lines or with too many");
  RecordSource source = {Record, records};
  TextSource issue = IssueText(&source);
  TextSource noteText = NoteText(&note);
  const uint8_t* title;
  int32_t length = IssueTitle(issue, &title);
  if (length < 0 || length > RecordText) Fail("a title longer than a record");

  Reader reader = ReaderStart(issue, noteText, columns, rows);
  Layouts issueLayout, noteLayout;
  CheckLayout(reader.Issue, issue, &issueLayout);
  CheckLayout(reader.Notes, noteText, &noteLayout);
  Cursor step = {data, in.At, stepsAt};
  for (int32_t i = 0; i <= steps; i++) {
    CheckPlace(reader.Issue, issueLayout);
    CheckPlace(reader.Notes, noteLayout);
    if (i == steps) {
      CheckScreen(reader, issue, noteText, columns, rows);
      break;
    }
    int32_t byte = step.Next();
    if (byte % 16 < Keys || byte % 16 >= 14 || byte >= 64) {
      // A key, or a character typed (a section number, a word to find).
      PagerKey key = byte % 16 < Keys ? static_cast<PagerKey>(byte % 16) : TypedKey(step.Next() % 128);
      PagerAction action = ReaderApply(&reader, issue, noteText, key);
      if (action == ActionNote) Fail("the note's key left to the program");
    } else {
      columns = 1 + step.Next();
      rows = 3 + step.Next() % 62;
      ReaderResize(&reader, issue, noteText, columns, rows);
      CheckLayout(reader.Issue, issue, &issueLayout);
      CheckLayout(reader.Notes, noteText, &noteLayout);
      CheckScreen(reader, issue, noteText, columns, rows);
    }
  }
  free(records);
  free(noteBytes);
  return 0;
}

// libFuzzer target: the reader's pages (issue/lib/pager.h) on any
// R7.BIN and any note, through any keys and changes of screen size. After
// every step the reader's place lies within its text, every line is cut
// into pieces that fit the screen and move forward, and a drawn screen has
// every cell written, the title line and the status line across.
//
// The input: a byte for the columns (1 + byte) and one for the rows
// (3 + byte % 62), the note's size (two bytes, little-endian) and the note,
// a count of steps and the steps (a byte each: a key, or a new size in the
// two bytes that follow), then R7.BIN's records, zero-filled past the end.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

int32_t Pieces(TextSource text, int32_t line, int32_t columns) {
  const uint8_t* bytes;
  int32_t length = text.Line(text.Context, line, &bytes);
  if (length < 0) Fail("a negative line length");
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

void CheckPlace(const Pager& pager, TextSource text) {
  if (pager.TopLine < 0 || pager.TopLine >= pager.Lines) Fail("the top line outside the text");
  int32_t top = 0;
  for (int32_t line = 0; line < pager.TopLine; line++) top += Pieces(text, line, pager.Columns);
  int32_t pieces = Pieces(text, pager.TopLine, pager.Columns);
  if (pager.TopPiece < 0 || pager.TopPiece >= pieces) Fail("the top piece outside its line");
  if (pager.Top != top + pager.TopPiece) Fail("Top and the top line disagree");
  int32_t last = pager.ScreenLines - pager.PageRows;
  if (pager.Top < 0 || pager.Top > (last < 0 ? 0 : last)) Fail("Top past the last full page");
  if (PagerPage(&pager) < 1 || PagerPage(&pager) > PagerPages(&pager)) Fail("a page number out of range");
}

void CheckLayout(const Pager& pager, TextSource text) {
  int32_t lines = 0;
  for (int32_t line = 0; line < text.Count; line++) lines += Pieces(text, line, pager.Columns);
  if (lines != pager.ScreenLines) Fail("ScreenLines wrong");
}

void CheckScreen(const Reader& reader, TextSource issue, TextSource note, int32_t columns, int32_t rows) {
  size_t size = static_cast<size_t>(columns) * static_cast<size_t>(rows) * 2;
  uint8_t* cells = static_cast<uint8_t*>(malloc(size));
  memset(cells, 0, size);  // no attribute of the reader's is 0
  ReaderDraw(&reader, issue, note, Screen{cells, columns, rows});
  for (int32_t row = 0; row < rows; row++) {
    for (int32_t x = 0; x < columns; x++) {
      uint8_t attribute = cells[(row * columns + x) * 2 + 1];
      uint8_t want = row == 0 ? AttributeTitle : row == rows - 1 ? AttributeStatus : AttributeText;
      if (attribute != want) Fail("a cell not drawn as its row is");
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
  CheckLayout(reader.Issue, issue);
  CheckLayout(reader.Notes, noteText);
  Cursor step = {data, in.At, stepsAt};
  for (int32_t i = 0; i <= steps; i++) {
    CheckPlace(reader.Issue, issue);
    CheckPlace(reader.Notes, noteText);
    CheckScreen(reader, issue, noteText, columns, rows);
    if (i == steps) break;
    int32_t byte = step.Next();
    if (byte % 16 < Keys || byte % 16 >= 14) {
      // A key, or a character typed (a section number, a word to find).
      PagerKey key = byte % 16 < Keys ? static_cast<PagerKey>(byte % 16) : TypedKey(step.Next() % 128);
      PagerAction action = ReaderApply(&reader, issue, noteText, key);
      if (action == ActionNote) Fail("the note's key left to the program");
    } else {
      columns = 1 + step.Next();
      rows = 3 + step.Next() % 62;
      ReaderResize(&reader, issue, noteText, columns, rows);
      CheckLayout(reader.Issue, issue);
      CheckLayout(reader.Notes, noteText);
    }
  }
  free(records);
  free(noteBytes);
  return 0;
}

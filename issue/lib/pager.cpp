// The reader's layout, paging and screens.
#include "issue/lib/pager.h"

namespace {

// The key hints of each bar, the fullest first: a narrower screen takes
// the first that fits, and the last of the title's and the note's, which
// name q, always shows. Once a word has been looked for, the status line
// keeps f for the next match as long as anything fits.
const char* const IssueTitleKeys[] = {"section number Enter: go there  n note  b heavy  Esc q leave ",
                                      "section number Enter: go  n note  b heavy  q leave ",
                                      "section number Enter  n note  q leave ",
                                      "n note  b heavy  Esc q leave ",
                                      "n note  b heavy  q leave ",
                                      "n note  q leave ",
                                      "q leave "};
const char* const IssueKeys[] = {"   arrows PgUp PgDn Home End  / find  f next",
                                 "   arrows PgUp PgDn Home End  / find",
                                 "   arrows PgUp PgDn Home End",
                                 "   PgUp PgDn  / find",
                                 "   PgUp PgDn",
                                 ""};
const char* const FoundKeys[] = {"   arrows PgUp PgDn Home End  / find  f next",
                                 "   PgUp PgDn  / find  f next",
                                 "   / find  f next",
                                 "   f next",
                                 ""};
const char* const NoteKeys[] = {"   Esc q n: back to the issue", "   Esc q n: back", "   q: back", " q"};
const char* const NoKeys[] = {""};
const char NoteTitle[] = " the author's note";

int32_t Length(const char* text) {
  int32_t n = 0;
  while (text[n]) n++;
  return n;
}

// --- Text sources -----------------------------------------------------------

int32_t IssueLine(void* context, int32_t index, const uint8_t** text) {
  const RecordSource* records = static_cast<const RecordSource*>(context);
  return RecordLine(records->Record(records->Context, index), text);
}

int32_t NoteLine(void* context, int32_t index, const uint8_t** text) {
  const Note* note = static_cast<const Note*>(context);
  int32_t start = note->Starts[index];
  // The next line's start, less the line end before it (no line holds a
  // CR: it ends one).
  int32_t end = note->Starts[index + 1];
  if (end > start && note->Text[end - 1] == '\n') end--;
  if (end > start && note->Text[end - 1] == '\r') end--;
  *text = note->Text + start;
  return end - start;
}

// --- Pieces -----------------------------------------------------------------

// A line centred on the text's own width of 80 columns: set in by eight
// blanks or more, with about as many after it.
bool Centred(const uint8_t* text, int32_t length, int32_t lead) {
  while (length > lead && text[length - 1] == ' ') length--;
  if (lead < 8 || length == lead) return false;
  int32_t after = 80 - length;
  int32_t off = lead - after;
  return off >= -16 && off <= 16;
}

// A rule: eight or more of one of - = _ * ~ and nothing else.
bool Rule(const uint8_t* text, int32_t length, int32_t lead) {
  while (length > lead && text[length - 1] == ' ') length--;
  if (length - lead < 8) return false;
  uint8_t c = text[lead];
  if (c != '-' && c != '=' && c != '_' && c != '*' && c != '~') return false;
  for (int32_t i = lead; i < length; i++) {
    if (text[i] != c) return false;
  }
  return true;
}

// How far in a line's continuations start.
int32_t Hang(const uint8_t* text, int32_t length, int32_t columns) {
  int32_t indent = 0;
  while (indent < length && text[indent] == ' ') indent++;
  if (indent == length) return 0;
  if (indent + 1 < length && text[indent] == '-' && text[indent + 1] == ' ') indent += 2;
  return indent > columns / 2 ? columns / 2 : indent;
}

// Fills `piece` from `start` with at most `width` characters, broken at the
// last blank after `keep` (the blanks a line starts with are its own, not a
// place to break).
void Fill(const uint8_t* text, int32_t length, int32_t start, int32_t width, int32_t keep, Piece* piece) {
  piece->Start = start;
  if (length - start <= width) {
    piece->Length = length - start;
    piece->Next = length;
    return;
  }
  int32_t cut = -1;
  for (int32_t i = start + width; i > keep && i > start; i--) {
    if (text[i] == ' ') {
      cut = i;
      break;
    }
  }
  if (cut < 0) {
    // No blank to break at: the word is cut at the screen's edge.
    piece->Length = width;
    piece->Next = start + width;
  } else {
    int32_t end = cut;
    while (end > start && text[end - 1] == ' ') end--;
    piece->Length = end - start;
    piece->Next = cut;
  }
  // The blanks at a break show on neither line.
  while (piece->Next < length && text[piece->Next] == ' ') piece->Next++;
}

// --- Units -------------------------------------------------------------------

// The unit last made: its characters (when joined), where each of its lines
// starts in them (past the blanks the line began with) and how many of
// those blanks there were.
uint8_t Joined[UnitSize];
int32_t UnitStarts[UnitLines];
int32_t UnitLeads[UnitLines];
int32_t UnitCount;

// What joining needs to know of a line.
struct Shape {
  int32_t Length;  // without the blanks after it
  int32_t Lead;    // blanks before it
  int32_t Hang;    // where its continuations start
  int32_t Word;    // the length of its first word
  bool Ordinary;   // text: not blank, not centred, not a rule
  bool Item;       // it starts a list item ("- ")
};

Shape ShapeOf(const uint8_t* text, int32_t length) {
  Shape shape;
  while (length > 0 && text[length - 1] == ' ') length--;
  shape.Length = length;
  shape.Lead = 0;
  while (shape.Lead < length && text[shape.Lead] == ' ') shape.Lead++;
  shape.Item = shape.Lead + 1 < length && text[shape.Lead] == '-' && text[shape.Lead + 1] == ' ';
  shape.Hang = shape.Lead + (shape.Item ? 2 : 0);
  shape.Word = 0;
  while (shape.Lead + shape.Word < length && text[shape.Lead + shape.Word] != ' ') shape.Word++;
  shape.Ordinary = length > 0 && !Centred(text, length, shape.Lead) && !Rule(text, length, shape.Lead);
  return shape;
}

// Whether a line shaped `next` continues one shaped `line` in a text
// filled to `width`: it takes the continuations' indentation, and its
// first word would not have fitted on the line before.
bool Continues(const Shape& line, const Shape& next, int32_t width) {
  return line.Ordinary && next.Ordinary && !next.Item && next.Lead == line.Hang &&
         line.Length + 1 + next.Word > width;
}

bool Joins(TextSource text, int32_t columns) { return text.Width > 0 && columns < text.Width; }

// Whether line `line` continues the one before it.
bool ContinuesAt(TextSource text, int32_t line) {
  if (line <= 0 || line >= text.Count) return false;
  const uint8_t* bytes;
  int32_t length = text.Line(text.Context, line - 1, &bytes);
  // The one before is judged before the next is read: the source may reuse
  // its bytes.
  Shape before = ShapeOf(bytes, length);
  length = text.Line(text.Context, line, &bytes);
  return Continues(before, ShapeOf(bytes, length), text.Width);
}

// The first line of the unit that holds line `line`.
int32_t UnitStart(TextSource text, int32_t line, int32_t columns) {
  if (!Joins(text, columns)) return line;
  int32_t first = line;
  while (first > 0 && line - first < 4 * UnitLines && ContinuesAt(text, first)) first--;
  // Units run from the paragraph's start; a long one is cut where it fills.
  for (;;) {
    const uint8_t* bytes;
    int32_t lines;
    LayoutUnit(text, first, columns, &bytes, &lines);
    if (line < first + lines) return first;
    first += lines;
  }
}

// Which line of the unit last made holds its character `at`.
int32_t UnitLineOf(int32_t at) {
  int32_t i = 0;
  while (i + 1 < UnitCount && UnitStarts[i + 1] <= at) i++;
  return i;
}

int32_t Pieces(TextSource text, int32_t line, int32_t columns, int32_t* lines) {
  const uint8_t* bytes;
  int32_t length = LayoutUnit(text, line, columns, &bytes, lines);
  Piece piece;
  FirstPiece(bytes, length, columns, &piece);
  int32_t count = 1;
  while (NextPiece(bytes, length, columns, &piece)) count++;
  return count;
}

int32_t Pieces(TextSource text, int32_t line, int32_t columns) {
  int32_t lines;
  return Pieces(text, line, columns, &lines);
}

// --- Paging -----------------------------------------------------------------

int32_t MaxTop(const Pager* pager) {
  int32_t top = pager->ScreenLines - pager->PageRows;
  return top < 0 ? 0 : top;
}

// Moves the top down by `count` screen lines, a unit at a time.
void StepDown(Pager* pager, TextSource text, int32_t count) {
  while (count > 0) {
    int32_t lines;
    int32_t left = Pieces(text, pager->TopLine, pager->Columns, &lines) - 1 - pager->TopPiece;
    if (count <= left) {
      pager->TopPiece += count;
      pager->Top += count;
      return;
    }
    pager->TopLine += lines;
    pager->TopPiece = 0;
    pager->Top += left + 1;
    count -= left + 1;
  }
}

// Moves the top up by `count` screen lines, a unit at a time.
void StepUp(Pager* pager, TextSource text, int32_t count) {
  while (count > 0) {
    if (count <= pager->TopPiece) {
      pager->TopPiece -= count;
      pager->Top -= count;
      return;
    }
    count -= pager->TopPiece + 1;
    pager->Top -= pager->TopPiece + 1;
    pager->TopLine = UnitStart(text, pager->TopLine - 1, pager->Columns);
    pager->TopPiece = Pieces(text, pager->TopLine, pager->Columns) - 1;
  }
}

// Moves the top to screen line `top`, kept between the first and the last
// full page.
void MoveTo(Pager* pager, TextSource text, int32_t top) {
  if (top > MaxTop(pager)) top = MaxTop(pager);
  if (top <= 0) {
    pager->Top = pager->TopLine = pager->TopPiece = 0;
    return;
  }
  if (top > pager->Top) StepDown(pager, text, top - pager->Top);
  if (top < pager->Top) StepUp(pager, text, pager->Top - top);
}

int32_t ColumnsOf(int32_t columns) { return columns < 1 ? 1 : columns; }
int32_t PageRowsOf(int32_t screenRows) { return screenRows > 3 ? screenRows - 2 : 1; }

// Lays the text out for a screen of `columns` x `screenRows`; returns the
// screen lines before the unit that starts at `line`, as Before counts
// them, in the same pass.
int32_t Layout(Pager* pager, TextSource text, int32_t columns, int32_t screenRows, int32_t line = 0) {
  pager->Lines = text.Count < 1 ? 1 : text.Count;
  pager->Columns = ColumnsOf(columns);
  pager->PageRows = PageRowsOf(screenRows);
  pager->ScreenLines = 0;
  int32_t before = 0;
  for (int32_t at = 0, lines; at < pager->Lines; at += lines) {
    int32_t pieces = Pieces(text, at, pager->Columns, &lines);
    if (at < line) before += pieces;
    pager->ScreenLines += pieces;
  }
  return before;
}

// The screen lines before the unit that starts at `line`.
int32_t Before(const Pager* pager, TextSource text, int32_t line) {
  int32_t top = 0;
  for (int32_t at = 0, lines; at < line; at += lines) top += Pieces(text, at, pager->Columns, &lines);
  return top;
}

// The piece of a unit (`length` characters at `bytes`) that holds its
// character `at`.
int32_t PieceHolding(const uint8_t* bytes, int32_t length, int32_t columns, int32_t at) {
  Piece piece;
  FirstPiece(bytes, length, columns, &piece);
  int32_t index = 0;
  while (piece.Next <= at && NextPiece(bytes, length, columns, &piece)) index++;
  return index;
}

// The first screen line shown, as a piece of its unit, which is laid out
// (UnitStarts and UnitLeads) for it.
Piece TopPiece(const Pager* pager, TextSource text) {
  const uint8_t* bytes;
  int32_t lines;
  int32_t length = LayoutUnit(text, pager->TopLine, pager->Columns, &bytes, &lines);
  Piece piece;
  FirstPiece(bytes, length, pager->Columns, &piece);
  for (int32_t i = 0; i < pager->TopPiece; i++) NextPiece(bytes, length, pager->Columns, &piece);
  return piece;
}

// The line that holds the last character of the first screen line shown.
int32_t TopRecord(const Pager* pager, TextSource text) {
  Piece piece = TopPiece(pager, text);
  return pager->TopLine + UnitLineOf(piece.Start + (piece.Length > 0 ? piece.Length - 1 : 0));
}

// --- Drawing ----------------------------------------------------------------

// Blanks columns `from` to `to` (cut at the screen's right edge) of `row`.
void Blanks(Screen screen, int32_t row, int32_t from, int32_t to, uint8_t attribute) {
  uint8_t* cell = screen.Cells + row * screen.Columns * 2;
  if (to > screen.Columns) to = screen.Columns;
  for (int32_t x = from; x < to; x++) {
    cell[2 * x] = ' ';
    cell[2 * x + 1] = attribute;
  }
}

void Fill(Screen screen, int32_t row, uint8_t attribute) { Blanks(screen, row, 0, screen.Columns, attribute); }

// Writes `count` characters from column `x` of `row`, cut at the screen's
// right edge; returns the column after them.
int32_t Put(Screen screen, int32_t row, int32_t x, const uint8_t* text, int32_t count, uint8_t attribute) {
  uint8_t* cells = screen.Cells + row * screen.Columns * 2;
  for (int32_t i = 0; i < count && x < screen.Columns; i++, x++) {
    cells[2 * x] = text[i];
    cells[2 * x + 1] = attribute;
  }
  return x;
}

int32_t PutText(Screen screen, int32_t row, int32_t x, const char* text, uint8_t attribute) {
  return Put(screen, row, x, reinterpret_cast<const uint8_t*>(text), Length(text), attribute);
}

int32_t PutNumber(Screen screen, int32_t row, int32_t x, int32_t value, uint8_t attribute) {
  uint8_t digits[10];
  int32_t count = 0;
  do {
    digits[9 - count++] = static_cast<uint8_t>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 10);
  return Put(screen, row, x, digits + 10 - count, count, attribute);
}

int32_t Digits(int32_t value) {
  int32_t count = 1;
  while (value >= 10 && count < 10) {
    value /= 10;
    count++;
  }
  return count;
}

// The first of `count` hints that fits in `room` columns; the last when
// none does.
const char* Hint(const char* const* hints, int32_t count, int32_t room) {
  for (int32_t i = 0; i < count; i++) {
    if (Length(hints[i]) <= room) return hints[i];
  }
  return hints[count - 1];
}

// The title line: `title` from the second column, and the first of the
// `count` hints that fits after it, two blanks on, at the right edge; the
// title is cut to make room for the last.
void DrawTitle(Screen screen, const uint8_t* title, int32_t length, const char* const* hints, int32_t count) {
  Fill(screen, 0, AttributeTitle);
  const char* right = Hint(hints, count, screen.Columns - 3 - length);
  int32_t x = screen.Columns - Length(right);
  if (x < 1) x = 1;
  // A title cut for the keys ends with a word of its own, and two blanks
  // at least keep it from them, so the keys never read as its end.
  int32_t room = x - 3 > 0 ? x - 3 : 0;
  if (length > room) {
    int32_t cut = room;
    while (cut > 0 && title[cut] != ' ') cut--;
    length = cut > 0 ? cut : room;
    while (length > 0 && (title[length - 1] == ' ' || title[length - 1] == ',')) length--;
  }
  Put(screen, 0, 1, title, length, AttributeTitle);
  PutText(screen, 0, x, right, AttributeTitle);
}

// Draws the page's screen lines into rows 1 to Rows - 2; returns the line
// that holds the last of them, and sets `first` to the one that holds the
// first.
int32_t DrawLines(const Pager* pager, TextSource text, Screen screen, int32_t* first) {
  int32_t line = pager->TopLine;
  const uint8_t* bytes;
  int32_t lines;
  int32_t length = LayoutUnit(text, line, pager->Columns, &bytes, &lines);
  Piece piece;
  FirstPiece(bytes, length, pager->Columns, &piece);
  for (int32_t i = 0; i < pager->TopPiece; i++) NextPiece(bytes, length, pager->Columns, &piece);
  *first = line + UnitLineOf(piece.Start);
  int32_t last = *first;
  bool more = true;
  for (int32_t row = 1; row < screen.Rows - 1; row++) {
    if (!more || row - 1 >= pager->PageRows) {
      Fill(screen, row, AttributeText);
      continue;
    }
    // Each cell written once: the blanks before the piece, the piece, the
    // blanks after it.
    Blanks(screen, row, 0, piece.Indent, AttributeText);
    int32_t end = Put(screen, row, piece.Indent, bytes + piece.Start, piece.Length, AttributeText);
    Blanks(screen, row, end, screen.Columns, AttributeText);
    last = line + UnitLineOf(piece.Start + (piece.Length > 0 ? piece.Length - 1 : 0));
    if (!NextPiece(bytes, length, pager->Columns, &piece)) {
      line += lines;
      if (line >= pager->Lines) {
        more = false;
        continue;
      }
      length = LayoutUnit(text, line, pager->Columns, &bytes, &lines);
      FirstPiece(bytes, length, pager->Columns, &piece);
    }
  }
  return last;
}

// " page P of N   lines A-B of L", then the longest of the `count` hints
// that fits (the last, where it names a key that must show, at the right
// edge over what it covers).
// Where `must` names one of the hints, the page count gives way to it when
// only that lets it show.
void DrawStatus(const Pager* pager, int32_t first, int32_t last, const char* const* hints, int32_t count,
                bool pages, Screen screen, int32_t must = -1) {
  int32_t status = screen.Rows - 1;
  Fill(screen, status, AttributeStatus);
  int32_t x = 0;
  if (pages) {
    x = PutText(screen, status, x, " page ", AttributeStatus);
    x = PutNumber(screen, status, x, PagerPage(pager), AttributeStatus);
    x = PutText(screen, status, x, " of ", AttributeStatus);
    x = PutNumber(screen, status, x, PagerPages(pager), AttributeStatus);
    x = PutText(screen, status, x, "  ", AttributeStatus);
  }
  int32_t pageWidth = x;
  x = PutText(screen, status, x, " lines ", AttributeStatus);
  x = PutNumber(screen, status, x, first + 1, AttributeStatus);
  x = PutText(screen, status, x, "-", AttributeStatus);
  x = PutNumber(screen, status, x, last + 1, AttributeStatus);
  x = PutText(screen, status, x, " of ", AttributeStatus);
  x = PutNumber(screen, status, x, pager->Lines, AttributeStatus);
  int32_t linesWidth = 12 + Digits(first + 1) + Digits(last + 1) + Digits(pager->Lines);
  if (must >= 0 && pageWidth > 0 && Length(hints[must]) > screen.Columns - x &&
      Length(hints[must]) <= screen.Columns - linesWidth) {
    DrawStatus(pager, first, last, hints, count, false, screen);
    return;
  }
  const char* keys = Hint(hints, count, screen.Columns - x);
  int32_t at = x + Length(keys) <= screen.Columns ? x : screen.Columns - Length(keys);
  PutText(screen, status, at < 0 ? 0 : at, keys, AttributeStatus);
}

}  // namespace

int32_t UsedLines(RecordSource records) {
  int32_t lines = 1;
  for (int32_t i = 0; i < RecordCount; i++) {
    if (records.Record(records.Context, i)[RecordLengthAt] != 0) lines = i + 1;
  }
  return lines;
}

TextSource IssueText(const RecordSource* records) {
  return TextSource{IssueLine, const_cast<RecordSource*>(records), UsedLines(*records), RecordText};
}

void NoteStart(Note* note, const uint8_t* text, int32_t size) {
  note->Text = text;
  note->Size = size < 0 ? 0 : size;
  note->Count = 0;
  note->Width = 0;
  int32_t at = 0;
  while (note->Count < NoteLines) {
    note->Starts[note->Count++] = at;
    while (at < note->Size && text[at] != '\r' && text[at] != '\n') at++;
    int32_t end = at;
    while (end > note->Starts[note->Count - 1] && text[end - 1] == ' ') end--;
    if (end - note->Starts[note->Count - 1] > note->Width) note->Width = end - note->Starts[note->Count - 1];
    if (at < note->Size && text[at] == '\r') at++;
    if (at < note->Size && text[at] == '\n') at++;
    if (at >= note->Size) break;
  }
  note->Starts[note->Count] = at;
}

TextSource NoteText(Note* note) { return TextSource{NoteLine, note, note->Count, note->Width}; }

void FirstPiece(const uint8_t* text, int32_t length, int32_t columns, Piece* piece) {
  if (columns < 1) columns = 1;
  int32_t lead = 0;
  while (lead < length && text[lead] == ' ') lead++;
  piece->Indent = 0;
  if (length > columns && (Centred(text, length, lead) || Rule(text, length, lead))) {
    // Centred again on the narrower screen, or cut to it; never wrapped.
    int32_t shown = length - lead;
    while (shown > 0 && text[lead + shown - 1] == ' ') shown--;
    piece->Start = lead;
    piece->Length = shown < columns ? shown : columns;
    piece->Indent = (columns - piece->Length) / 2;
    piece->Next = length;
    return;
  }
  Fill(text, length, 0, columns, lead, piece);
}

bool NextPiece(const uint8_t* text, int32_t length, int32_t columns, Piece* piece) {
  if (piece->Next >= length) return false;
  if (columns < 1) columns = 1;
  int32_t start = piece->Next;
  piece->Indent = Hang(text, length, columns);
  Fill(text, length, start, columns - piece->Indent, start, piece);
  return true;
}

int32_t LayoutUnit(TextSource text, int32_t line, int32_t columns, const uint8_t** bytes, int32_t* lines) {
  int32_t length = text.Line(text.Context, line, bytes);
  *lines = 1;
  UnitCount = 1;
  UnitStarts[0] = UnitLeads[0] = 0;
  if (!Joins(text, columns) || line + 1 >= text.Count || length > UnitSize) return length;
  // The lines are copied as they are read: the source may reuse its bytes.
  const uint8_t* first = *bytes;
  for (int32_t i = 0; i < length; i++) Joined[i] = first[i];
  Shape last = ShapeOf(Joined, length);
  int32_t end = last.Length;  // the end of the text so far, blanks dropped
  while (line + *lines < text.Count && *lines < UnitLines) {
    const uint8_t* next;
    int32_t nextLength = text.Line(text.Context, line + *lines, &next);
    Shape shape = ShapeOf(next, nextLength);
    if (!Continues(last, shape, text.Width) || end + 1 + shape.Length - shape.Lead > UnitSize) break;
    Joined[end] = ' ';
    for (int32_t i = shape.Lead; i < shape.Length; i++) Joined[end + 1 + i - shape.Lead] = next[i];
    UnitStarts[UnitCount] = end + 1;
    UnitLeads[UnitCount] = shape.Lead;
    UnitCount++;
    end += 1 + shape.Length - shape.Lead;
    length = end;
    last = shape;
    (*lines)++;
  }
  *bytes = Joined;
  return length;
}

Pager PagerStart(TextSource text, int32_t columns, int32_t screenRows) {
  Pager pager;
  pager.Top = pager.TopLine = pager.TopPiece = 0;
  Layout(&pager, text, columns, screenRows);
  return pager;
}

void PagerResize(Pager* pager, TextSource text, int32_t columns, int32_t screenRows) {
  if (ColumnsOf(columns) == pager->Columns) {
    // The same width lays the text out as before, and the same piece holds
    // the first character shown: only the page's height changes.
    pager->PageRows = PageRowsOf(screenRows);
    if (pager->Top > MaxTop(pager)) MoveTo(pager, text, MaxTop(pager));
    return;
  }
  // The first character shown, in the old layout, as its line and its
  // place in that line.
  Piece piece = TopPiece(pager, text);
  int32_t index = UnitLineOf(piece.Start);
  int32_t line = pager->TopLine + index;
  int32_t within = piece.Start - UnitStarts[index] + UnitLeads[index];

  pager->TopLine = UnitStart(text, line, ColumnsOf(columns));
  pager->Top = Layout(pager, text, columns, screenRows, pager->TopLine);
  const uint8_t* bytes;
  int32_t lines;
  int32_t length = LayoutUnit(text, pager->TopLine, pager->Columns, &bytes, &lines);
  index = line - pager->TopLine;
  int32_t at = UnitStarts[index] + within - UnitLeads[index];
  if (at < UnitStarts[index]) at = UnitStarts[index];
  pager->TopPiece = PieceHolding(bytes, length, pager->Columns, at);
  pager->Top += pager->TopPiece;
  if (pager->Top > MaxTop(pager)) MoveTo(pager, text, MaxTop(pager));
}

PagerKey TypedKey(uint32_t c) { return c > 0 && c < 128 ? static_cast<PagerKey>(KeyTyped + c) : KeyOther; }

PagerKey KeyForCharacter(uint32_t character) {
  switch (character) {
    case 3:
    case 27:
    case 'q':
    case 'Q': return KeyQuit;
    case 'b':
    case 'B': return KeyHeavy;
    case 'n':
    case 'N': return KeyNote;
    case 'k': return KeyUp;
    case 'j':
    case '\r':
    case '\n': return KeyDown;
    case ' ': return KeyPageDown;
  }
  return KeyOther;
}

PagerKey BiosKey(uint16_t code) {
  uint8_t character = static_cast<uint8_t>(code);
  if (character != 0 && character != 0xE0) return TypedKey(character);
  switch (code >> 8) {
    case 0x48: return KeyUp;
    case 0x50: return KeyDown;
    case 0x49: return KeyPageUp;
    case 0x51: return KeyPageDown;
    case 0x47: return KeyHome;
    case 0x4F: return KeyEnd;
    case 0x3B: return KeyNote;  // F1
  }
  return KeyOther;
}

PagerAction PagerApply(Pager* pager, TextSource text, PagerKey key) {
  if (key >= KeyTyped) key = KeyForCharacter(static_cast<uint32_t>(key - KeyTyped));
  int32_t top = pager->Top;
  switch (key) {
    case KeyUp: top -= 1; break;
    case KeyDown: top += 1; break;
    case KeyPageUp: top -= pager->PageRows; break;
    case KeyPageDown: top += pager->PageRows; break;
    case KeyHome: top = 0; break;
    case KeyEnd: top = MaxTop(pager); break;
    case KeyQuit: return ActionQuit;
    case KeyNote: return ActionNote;
    case KeyHeavy: return ActionHeavy;
    case KeyOther:
    case KeyTyped: return ActionNone;
  }
  if (top > MaxTop(pager)) top = MaxTop(pager);
  if (top < 0) top = 0;
  if (top == pager->Top) return ActionNone;
  MoveTo(pager, text, top);
  return ActionRedraw;
}

int32_t PagerPage(const Pager* pager) {
  int32_t last = pager->Top + pager->PageRows;
  if (last > pager->ScreenLines) last = pager->ScreenLines;
  return (last - 1) / pager->PageRows + 1;
}

int32_t PagerPages(const Pager* pager) {
  return (pager->ScreenLines + pager->PageRows - 1) / pager->PageRows;
}

int32_t IssueTitle(TextSource text, const uint8_t** title) {
  for (int32_t line = 0; line < text.Count; line++) {
    const uint8_t* bytes;
    int32_t length = text.Line(text.Context, line, &bytes);
    int32_t start = 0;
    while (start < length && bytes[start] == ' ') start++;
    if (start == length) continue;
    while (bytes[length - 1] == ' ') length--;
    *title = bytes + start;
    return length - start;
  }
  *title = nullptr;
  return 0;
}

namespace {

// The issue's page; `looked` when a word has been looked for.
void DrawIssue(const Pager* pager, TextSource text, Screen screen, bool looked) {
  const uint8_t* title;
  int32_t length = IssueTitle(text, &title);
  DrawTitle(screen, title, length, IssueTitleKeys, sizeof IssueTitleKeys / sizeof *IssueTitleKeys);
  int32_t first;
  int32_t last = DrawLines(pager, text, screen, &first);
  if (looked) {
    // "   f next" shows wherever it can.
    DrawStatus(pager, first, last, FoundKeys, sizeof FoundKeys / sizeof *FoundKeys, true, screen, 3);
  } else {
    DrawStatus(pager, first, last, IssueKeys, sizeof IssueKeys / sizeof *IssueKeys, true, screen);
  }
}

}  // namespace

void DrawPage(const Pager* pager, TextSource text, Screen screen) { DrawIssue(pager, text, screen, false); }

void DrawNote(const Pager* pager, TextSource note, Screen screen) {
  DrawTitle(screen, reinterpret_cast<const uint8_t*>(NoteTitle) + 1, Length(NoteTitle) - 1, NoKeys, 1);
  int32_t first;
  int32_t last = DrawLines(pager, note, screen, &first);
  DrawStatus(pager, first, last, NoteKeys, sizeof NoteKeys / sizeof *NoteKeys, false, screen);
}

Reader ReaderStart(TextSource issue, TextSource note, int32_t columns, int32_t screenRows) {
  Reader reader;
  reader.Issue = PagerStart(issue, columns, screenRows);
  reader.Notes = PagerStart(note, columns, screenRows);
  reader.InNote = false;
  reader.Typing = TypingNone;
  reader.InputLength = reader.WordLength = 0;
  reader.Marked = false;
  return reader;
}

void ReaderResize(Reader* reader, TextSource issue, TextSource note, int32_t columns, int32_t screenRows) {
  PagerResize(&reader->Issue, issue, columns, screenRows);
  PagerResize(&reader->Notes, note, columns, screenRows);
}

namespace {

uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

// Puts line `line` at the top of the page, or as near as the last page
// lets it.
PagerAction ShowLine(Pager* pager, TextSource text, int32_t line) {
  int32_t first = UnitStart(text, line, pager->Columns);
  int32_t top = Before(pager, text, first);
  const uint8_t* bytes;
  int32_t lines;
  int32_t length = LayoutUnit(text, first, pager->Columns, &bytes, &lines);
  top += PieceHolding(bytes, length, pager->Columns, UnitStarts[line - first]);
  if (top > MaxTop(pager)) top = MaxTop(pager);
  MoveTo(pager, text, top);
  return ActionRedraw;
}

// The line that starts with section `number`, as "N." at its first column;
// -1 when none does.
int32_t SectionLine(TextSource text, int32_t number) {
  for (int32_t line = 0; line < text.Count; line++) {
    const uint8_t* bytes;
    int32_t length = text.Line(text.Context, line, &bytes);
    int32_t value = 0, digits = 0;
    while (digits < length && digits < 4 && bytes[digits] >= '0' && bytes[digits] <= '9') {
      value = value * 10 + (bytes[digits] - '0');
      digits++;
    }
    if (digits > 0 && digits < length && bytes[digits] == '.' && value == number) return line;
  }
  return -1;
}

bool Holds(const uint8_t* bytes, int32_t length, const uint8_t* word, int32_t count) {
  for (int32_t at = 0; at + count <= length; at++) {
    int32_t k = 0;
    while (k < count && Lower(bytes[at + k]) == Lower(word[k])) k++;
    if (k == count) return true;
  }
  return false;
}

// The next line after those of the first screen line that holds the word,
// going round at the end.
PagerAction FindNext(Reader* reader, Pager* pager, TextSource text) {
  if (reader->WordLength == 0) return ActionNone;
  int32_t from = TopRecord(pager, text);
  for (int32_t step = 1; step <= text.Count; step++) {
    int32_t line = (from + step) % text.Count;
    const uint8_t* bytes;
    int32_t length = text.Line(text.Context, line, &bytes);
    if (Holds(bytes, length, reader->Word, reader->WordLength)) {
      reader->Typing = TypingNone;
      reader->Marked = true;
      return ShowLine(pager, text, line);
    }
  }
  reader->Typing = WordNotFound;
  return ActionRedraw;
}

// A character while a number or a word is typed.
PagerAction Type(Reader* reader, Pager* pager, TextSource text, uint32_t c) {
  if (c == 27 || c == 3) {
    reader->Typing = TypingNone;
    return ActionRedraw;
  }
  if (c == 8 || c == 127) {
    if (reader->InputLength == 0) {
      reader->Typing = TypingNone;
    } else {
      reader->InputLength--;
    }
    return ActionRedraw;
  }
  if (c == '\r' || c == '\n') {
    if (reader->Typing == TypingSection) {
      int32_t number = 0;
      for (int32_t i = 0; i < reader->InputLength; i++) number = number * 10 + (reader->Input[i] - '0');
      int32_t line = SectionLine(text, number);
      if (line < 0) {
        reader->Typing = NoSuchSection;
        return ActionRedraw;
      }
      reader->Typing = TypingNone;
      return ShowLine(pager, text, line);
    }
    if (reader->InputLength > 0) {
      for (int32_t i = 0; i < reader->InputLength; i++) reader->Word[i] = reader->Input[i];
      reader->WordLength = reader->InputLength;
    }
    reader->Typing = TypingNone;
    FindNext(reader, pager, text);
    return ActionRedraw;
  }
  bool fits = reader->Typing == TypingSection ? c >= '0' && c <= '9' && reader->InputLength < 4
                                              : c >= 32 && c < 127 && reader->InputLength < ReaderInputSize;
  if (!fits) return ActionNone;
  reader->Input[reader->InputLength++] = static_cast<uint8_t>(c);
  return ActionRedraw;
}

// Marks every place of the page's rows that shows the word.
void MarkWord(const Reader* reader, Screen screen) {
  int32_t count = reader->WordLength;
  for (int32_t row = 1; row < screen.Rows - 1; row++) {
    uint8_t* cells = screen.Cells + row * screen.Columns * 2;
    for (int32_t x = 0; x + count <= screen.Columns; x++) {
      int32_t k = 0;
      while (k < count && Lower(cells[2 * (x + k)]) == Lower(reader->Word[k])) k++;
      if (k < count) continue;
      for (k = 0; k < count; k++) cells[2 * (x + k) + 1] = AttributeFound;
    }
  }
}

// What is typed, or what came of it, on the status line.
void DrawTyping(const Reader* reader, Screen screen) {
  if (reader->Typing == TypingNone) return;
  int32_t status = screen.Rows - 1;
  Fill(screen, status, AttributeStatus);
  int32_t x = 0;
  switch (reader->Typing) {
    case TypingNone: return;
    case TypingSection: x = PutText(screen, status, x, " section ", AttributeStatus); break;
    case TypingWord: x = PutText(screen, status, x, " find ", AttributeStatus); break;
    case NoSuchSection: x = PutText(screen, status, x, " no section ", AttributeStatus); break;
    case WordNotFound: x = PutText(screen, status, x, " not found: ", AttributeStatus); break;
  }
  if (reader->Typing == WordNotFound) {
    Put(screen, status, x, reader->Word, reader->WordLength, AttributeStatus);
    return;
  }
  x = Put(screen, status, x, reader->Input, reader->InputLength, AttributeStatus);
  if (reader->Typing == NoSuchSection) return;
  x = PutText(screen, status, x, "_", AttributeStatus);
  PutText(screen, status, x, "   Enter go  Esc back", AttributeStatus);
}

}  // namespace

PagerAction ReaderApply(Reader* reader, TextSource issue, TextSource note, PagerKey key) {
  Pager* pager = reader->InNote ? &reader->Notes : &reader->Issue;
  TextSource text = reader->InNote ? note : issue;
  bool shown = reader->Typing == NoSuchSection || reader->Typing == WordNotFound || reader->Marked;
  reader->Marked = false;
  if (shown) reader->Typing = TypingNone;
  if (reader->Typing != TypingNone) {
    if (key >= KeyTyped) return Type(reader, pager, text, static_cast<uint32_t>(key - KeyTyped));
    if (key == KeyQuit) return Type(reader, pager, text, 27);
    return ActionNone;
  }
  if (key >= KeyTyped) {
    uint32_t c = static_cast<uint32_t>(key - KeyTyped);
    if (c >= '0' && c <= '9') {
      reader->Typing = TypingSection;
      reader->InputLength = 0;
      return Type(reader, pager, text, c);
    }
    if (c == '/') {
      reader->Typing = TypingWord;
      reader->InputLength = 0;
      return ActionRedraw;
    }
    if (c == 'f' || c == 'F') {
      PagerAction action = FindNext(reader, pager, text);
      return action == ActionNone && shown ? ActionRedraw : action;
    }
    key = KeyForCharacter(c);
  }
  PagerAction action;
  if (reader->InNote) {
    if (key == KeyQuit || key == KeyNote) {
      reader->InNote = false;
      return ActionRedraw;
    }
    action = PagerApply(&reader->Notes, note, key);
  } else {
    action = PagerApply(&reader->Issue, issue, key);
    if (action == ActionNote) {
      reader->InNote = true;
      return ActionRedraw;
    }
  }
  return action == ActionNone && shown ? ActionRedraw : action;
}

void ReaderDraw(const Reader* reader, TextSource issue, TextSource note, Screen screen) {
  if (reader->InNote) {
    DrawNote(&reader->Notes, note, screen);
  } else {
    DrawIssue(&reader->Issue, issue, screen, reader->WordLength > 0);
  }
  if (reader->Marked && reader->WordLength > 0) MarkWord(reader, screen);
  DrawTyping(reader, screen);
}

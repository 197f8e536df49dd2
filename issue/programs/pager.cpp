// The reader's paging and its screens.
#include "issue/programs/pager.h"

namespace {

const char Title[] = " tolvreen: the sample issue";
const char TitleKeys[] = "F1 the author's note ";
const char NoteTitle[] = " the author's note";
const char NoteStatus[] = " any key goes back to the issue";

int32_t MaxTop(const Pager* pager) {
  int32_t top = pager->Lines - pager->PageRows;
  return top < 0 ? 0 : top;
}

void Fill(Screen screen, int32_t row, uint8_t attribute) {
  uint8_t* cell = screen.Cells + row * screen.Columns * 2;
  for (int32_t x = 0; x < screen.Columns; x++) {
    cell[2 * x] = ' ';
    cell[2 * x + 1] = attribute;
  }
}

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

int32_t Length(const char* text) {
  int32_t n = 0;
  while (text[n]) n++;
  return n;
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

void DrawTitle(Screen screen, const char* title, const char* right) {
  Fill(screen, 0, AttributeTitle);
  PutText(screen, 0, 0, title, AttributeTitle);
  int32_t x = screen.Columns - Length(right);
  if (x > Length(title)) PutText(screen, 0, x, right, AttributeTitle);
}

}  // namespace

int32_t UsedLines(RecordSource records) {
  int32_t lines = 1;
  for (int32_t i = 0; i < RecordCount; i++) {
    if (records.Record(records.Context, i)[0] != 0) lines = i + 1;
  }
  return lines;
}

Pager PagerStart(int32_t lines, int32_t screenRows) {
  Pager pager;
  pager.Top = 0;
  pager.Lines = lines < 1 ? 1 : lines > RecordCount ? RecordCount : lines;
  pager.PageRows = screenRows > 3 ? screenRows - 2 : 1;
  return pager;
}

PagerAction PagerApply(Pager* pager, PagerKey key) {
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
    case KeyOther: return ActionNone;
  }
  if (top > MaxTop(pager)) top = MaxTop(pager);
  if (top < 0) top = 0;
  if (top == pager->Top) return ActionNone;
  pager->Top = top;
  return ActionRedraw;
}

int32_t PagerPage(const Pager* pager) {
  int32_t last = pager->Top + pager->PageRows;
  if (last > pager->Lines) last = pager->Lines;
  return (last - 1) / pager->PageRows + 1;
}

int32_t PagerPages(const Pager* pager) { return (pager->Lines + pager->PageRows - 1) / pager->PageRows; }

void DrawPage(const Pager* pager, RecordSource records, Screen screen) {
  DrawTitle(screen, Title, TitleKeys);
  for (int32_t row = 1; row < screen.Rows - 1; row++) {
    Fill(screen, row, AttributeText);
    int32_t index = pager->Top + row - 1;
    if (row - 1 >= pager->PageRows || index >= pager->Lines) continue;
    const uint8_t* record = records.Record(records.Context, index);
    // A damaged length byte shows no more than the record holds.
    int32_t length = record[0] > RecordText ? int32_t{RecordText} : int32_t{record[0]};
    Put(screen, row, 0, record + 1, length, AttributeText);
  }

  int32_t status = screen.Rows - 1;
  int32_t last = pager->Top + pager->PageRows;
  if (last > pager->Lines) last = pager->Lines;
  Fill(screen, status, AttributeStatus);
  int32_t x = PutText(screen, status, 0, " page ", AttributeStatus);
  x = PutNumber(screen, status, x, PagerPage(pager), AttributeStatus);
  x = PutText(screen, status, x, " of ", AttributeStatus);
  x = PutNumber(screen, status, x, PagerPages(pager), AttributeStatus);
  x = PutText(screen, status, x, "   lines ", AttributeStatus);
  x = PutNumber(screen, status, x, pager->Top + 1, AttributeStatus);
  x = PutText(screen, status, x, "-", AttributeStatus);
  x = PutNumber(screen, status, x, last, AttributeStatus);
  x = PutText(screen, status, x, " of ", AttributeStatus);
  x = PutNumber(screen, status, x, pager->Lines, AttributeStatus);
  PutText(screen, status, x, "   arrows PgUp PgDn Home End  b heavy  Esc", AttributeStatus);
}

void DrawNote(const uint8_t* text, int32_t size, Screen screen) {
  DrawTitle(screen, NoteTitle, "");
  int32_t at = 0;
  for (int32_t row = 1; row < screen.Rows - 1; row++) {
    Fill(screen, row, AttributeText);
    int32_t start = at;
    while (at < size && text[at] != '\r' && text[at] != '\n') at++;
    Put(screen, row, 0, text + start, at - start, AttributeText);
    if (at < size && text[at] == '\r') at++;
    if (at < size && text[at] == '\n') at++;
  }
  Fill(screen, screen.Rows - 1, AttributeStatus);
  PutText(screen, screen.Rows - 1, 0, NoteStatus, AttributeStatus);
}

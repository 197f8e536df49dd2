// The programs' output carried out on a copy of the console's window.
#include "issue/programs/windows/cells.h"

namespace {

enum : int32_t {
  MaxColumns = 512,
  MaxRows = 256,
  MaxParameters = 16,
  MaxParameter = 9999,
  // Cells moved by one ReadConsoleOutputW or WriteConsoleOutputW: older
  // consoles refuse a transfer of 64 KiB or more.
  BandCells = 4096,
};

HANDLE Output;

// The window: where it lies in the screen buffer, its size as handled here
// (at most MaxColumns x MaxRows from its top left corner) and its cells.
SMALL_RECT Area;
int32_t Columns, Rows;
CHAR_INFO Window[MaxColumns * MaxRows];
// The rectangle of cells changed since the window was read; empty when
// ChangedBottom < ChangedTop.
int32_t ChangedTop, ChangedBottom, ChangedLeft, ChangedRight;

// The cursor, in the window. Pending: a character went into the last
// column, and the next one starts the next line (as on a terminal, so a
// full line does not move the cursor on by itself).
int32_t X, Y;
bool Pending;
int32_t SavedX, SavedY;  // where a sequence saved the cursor

// The console's attributes, read with the window: the default colours.
WORD Plain;
// The colours as the sequences set them: 0 for the default, else a console
// colour plus 1.
int32_t Foreground, Background;
bool Bold, Reverse;

// The console's 16 colours, as it shows them.
COLORREF Table[16];
bool TableRead;

// The cursor as it was before a sequence hid it.
CONSOLE_CURSOR_INFO Cursor;
bool CursorHidden;

// The cells, size and cursor under the alternate screen.
CHAR_INFO Kept[MaxColumns * MaxRows];
int32_t KeptColumns, KeptRows, KeptX, KeptY;
bool Alternate;

// Where the reading of a sequence stands.
enum State : int32_t { Ground, Escape, Intermediate, Csi, String, StringEscape };
State Reading;
int32_t Parameters[MaxParameters];
int32_t Count;
WCHAR Marker;  // a private marker ("?") before the parameters
bool Unknown;  // an intermediate byte: no sequence handled here has one

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
  return value < low ? low : value > high ? high : value;
}

// --- The window's copy ---------------------------------------------------------

void Mark(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (top < ChangedTop) ChangedTop = top;
  if (bottom > ChangedBottom) ChangedBottom = bottom;
  if (left < ChangedLeft) ChangedLeft = left;
  if (right > ChangedRight) ChangedRight = right;
}

void Set(int32_t x, int32_t y, WCHAR character, WORD attributes) {
  CHAR_INFO* cell = Window + y * Columns + x;
  if (cell->Char.UnicodeChar == character && cell->Attributes == attributes) return;
  cell->Char.UnicodeChar = character;
  cell->Attributes = attributes;
  Mark(x, y, x, y);
}

// Reads the window and the cursor from the console; false when there is
// no console to read.
bool Begin() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(Output, &info)) {
    Columns = Rows = 0;
    return false;
  }
  Area = info.srWindow;
  Columns = Clamp(Area.Right - Area.Left + 1, 1, MaxColumns);
  Rows = Clamp(Area.Bottom - Area.Top + 1, 1, MaxRows);
  Area.Right = static_cast<SHORT>(Area.Left + Columns - 1);
  Area.Bottom = static_cast<SHORT>(Area.Top + Rows - 1);
  Plain = info.wAttributes;
  int32_t x = Clamp(info.dwCursorPosition.X - Area.Left, 0, Columns - 1);
  int32_t y = Clamp(info.dwCursorPosition.Y - Area.Top, 0, Rows - 1);
  // A line left full keeps its pending wrap while the cursor stays put.
  if (x != X || y != Y) Pending = false;
  X = x;
  Y = y;
  int32_t band = Clamp(BandCells / Columns, 1, Rows);
  for (int32_t top = 0; top < Rows; top += band) {
    int32_t rows = Rows - top < band ? Rows - top : band;
    SMALL_RECT from = {Area.Left, static_cast<SHORT>(Area.Top + top), Area.Right,
                       static_cast<SHORT>(Area.Top + top + rows - 1)};
    if (!ReadConsoleOutputW(Output, Window + top * Columns,
                            COORD{static_cast<SHORT>(Columns), static_cast<SHORT>(rows)}, COORD{0, 0},
                            &from)) {
      for (int32_t i = top * Columns; i < (top + rows) * Columns; i++) {
        Window[i].Char.UnicodeChar = ' ';
        Window[i].Attributes = Plain;
      }
    }
  }
  ChangedTop = Rows;
  ChangedBottom = -1;
  ChangedLeft = Columns;
  ChangedRight = -1;
  return true;
}

// Writes the changed cells back and puts the console's cursor where the
// output left it.
void End() {
  if (ChangedBottom >= ChangedTop) {
    int32_t width = ChangedRight - ChangedLeft + 1;
    int32_t band = Clamp(BandCells / width, 1, Rows);
    for (int32_t top = ChangedTop; top <= ChangedBottom; top += band) {
      int32_t rows = ChangedBottom + 1 - top < band ? ChangedBottom + 1 - top : band;
      SMALL_RECT to = {static_cast<SHORT>(Area.Left + ChangedLeft), static_cast<SHORT>(Area.Top + top),
                       static_cast<SHORT>(Area.Left + ChangedRight),
                       static_cast<SHORT>(Area.Top + top + rows - 1)};
      WriteConsoleOutputW(Output, Window + top * Columns,
                          COORD{static_cast<SHORT>(Columns), static_cast<SHORT>(rows)},
                          COORD{static_cast<SHORT>(ChangedLeft), 0}, &to);
    }
  }
  ChangedTop = Rows;
  ChangedBottom = -1;
  ChangedLeft = Columns;
  ChangedRight = -1;
  SetConsoleCursorPosition(Output,
                           COORD{static_cast<SHORT>(Area.Left + X), static_cast<SHORT>(Area.Top + Y)});
}

// --- Colours --------------------------------------------------------------------

// The console's colour for a terminal's colour 0 to 7 (black, red, green,
// yellow, blue, magenta, cyan, white): the same three bits in the other
// order.
int32_t FromAnsi(int32_t colour) { return (colour & 1) << 2 | (colour & 2) | (colour & 4) >> 2; }

void ReadTable() {
  // The console's colours where it tells them; else those of the PC's
  // text screen, which every console starts with.
  static const COLORREF Classic[16] = {
      RGB(0, 0, 0),       RGB(0, 0, 128),   RGB(0, 128, 0),   RGB(0, 128, 128),
      RGB(128, 0, 0),     RGB(128, 0, 128), RGB(128, 128, 0), RGB(192, 192, 192),
      RGB(128, 128, 128), RGB(0, 0, 255),   RGB(0, 255, 0),   RGB(0, 255, 255),
      RGB(255, 0, 0),     RGB(255, 0, 255), RGB(255, 255, 0), RGB(255, 255, 255)};
  TableRead = true;
  CONSOLE_SCREEN_BUFFER_INFOEX info;
  info.cbSize = sizeof info;
  bool told = GetConsoleScreenBufferInfoEx(Output, &info) != 0;
  // A table of one colour is no table (a console that keeps none).
  bool varied = false;
  for (int32_t i = 1; told && i < 16; i++) varied = varied || info.ColorTable[i] != info.ColorTable[0];
  for (int32_t i = 0; i < 16; i++) Table[i] = varied ? info.ColorTable[i] : Classic[i];
}

// The console colour nearest to red, green, blue, weighted roughly as the
// eye weighs them.
int32_t Nearest(int32_t red, int32_t green, int32_t blue) {
  if (!TableRead) ReadTable();
  int32_t best = 0;
  int32_t bestDistance = 0x7FFFFFFF;
  for (int32_t i = 0; i < 16; i++) {
    int32_t r = red - GetRValue(Table[i]), g = green - GetGValue(Table[i]), b = blue - GetBValue(Table[i]);
    int32_t distance = 2 * r * r + 4 * g * g + 3 * b * b;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

// The console colour for entry `index` of the 256-colour palette.
int32_t From256(int32_t index) {
  if (index < 8) return FromAnsi(index);
  if (index < 16) return FromAnsi(index - 8) | 8;
  if (index >= 232) {
    int32_t grey = 8 + 10 * (index - 232);
    return Nearest(grey, grey, grey);
  }
  static const uint8_t Levels[6] = {0, 95, 135, 175, 215, 255};
  index -= 16;
  return Nearest(Levels[index / 36], Levels[index / 6 % 6], Levels[index % 6]);
}

WORD Attributes() {
  int32_t foreground = Foreground != 0 ? Foreground - 1 : Plain & 15;
  int32_t background = Background != 0 ? Background - 1 : (Plain >> 4) & 15;
  if (Bold) foreground |= 8;
  if (Reverse) {
    int32_t swap = foreground;
    foreground = background;
    background = swap;
  }
  return static_cast<WORD>(foreground | background << 4);
}

// Select Graphic Rendition: the sequence's parameters, one colour or
// attribute after another (none is a reset).
void Rendition() {
  if (Count == 0) Parameters[Count++] = 0;
  for (int32_t i = 0; i < Count; i++) {
    int32_t p = Parameters[i];
    if (p == 0) {
      Foreground = Background = 0;
      Bold = Reverse = false;
    } else if (p == 1) {
      Bold = true;
    } else if (p == 22) {
      Bold = false;
    } else if (p == 7) {
      Reverse = true;
    } else if (p == 27) {
      Reverse = false;
    } else if (p >= 30 && p <= 37) {
      Foreground = FromAnsi(p - 30) + 1;
    } else if (p >= 90 && p <= 97) {
      Foreground = (FromAnsi(p - 90) | 8) + 1;
    } else if (p == 39) {
      Foreground = 0;
    } else if (p >= 40 && p <= 47) {
      Background = FromAnsi(p - 40) + 1;
    } else if (p >= 100 && p <= 107) {
      Background = (FromAnsi(p - 100) | 8) + 1;
    } else if (p == 49) {
      Background = 0;
    } else if (p == 38 || p == 48) {
      int32_t colour = -1;
      if (i + 2 < Count && Parameters[i + 1] == 5) {
        colour = From256(Clamp(Parameters[i + 2], 0, 255));
        i += 2;
      } else if (i + 4 < Count && Parameters[i + 1] == 2) {
        colour = Nearest(Clamp(Parameters[i + 2], 0, 255), Clamp(Parameters[i + 3], 0, 255),
                         Clamp(Parameters[i + 4], 0, 255));
        i += 4;
      } else {
        return;  // a colour without its values: the rest cannot be read
      }
      (p == 38 ? Foreground : Background) = colour + 1;
    }
  }
}

// --- The screen -------------------------------------------------------------------

// The next line; at the bottom of the window the console scrolls as it
// always does, by a line end written to it.
void LineFeed() {
  if (Y + 1 < Rows) {
    Y++;
    return;
  }
  int32_t x = X;
  End();
  DWORD written;
  WriteConsoleW(Output, L"\n", 1, &written, nullptr);
  if (!Begin()) return;
  X = x < Columns ? x : Columns - 1;
}

void Put(WCHAR character) {
  if (Pending) {
    Pending = false;
    X = 0;
    LineFeed();
    if (Columns == 0) return;
  }
  Set(X, Y, character, Attributes());
  if (X + 1 < Columns) {
    X++;
  } else {
    Pending = true;
  }
}

// Blanks the cells from `from` up to, not including, `to`, counted row by
// row from the top left corner.
void Erase(int32_t from, int32_t to) {
  WORD attributes = Attributes();
  for (int32_t i = from; i < to; i++) Set(i % Columns, i / Columns, ' ', attributes);
}

void AlternateScreen(bool on) {
  if (on == Alternate) return;
  Alternate = on;
  if (on) {
    for (int32_t i = 0; i < Columns * Rows; i++) Kept[i] = Window[i];
    KeptColumns = Columns;
    KeptRows = Rows;
    KeptX = X;
    KeptY = Y;
    for (int32_t i = 0; i < Columns * Rows; i++) Set(i % Columns, i / Columns, ' ', Plain);
    return;
  }
  // The window may have changed size meanwhile: what was kept comes back
  // from the top left corner, the rest is blank.
  for (int32_t y = 0; y < Rows; y++) {
    for (int32_t x = 0; x < Columns; x++) {
      if (y < KeptRows && x < KeptColumns) {
        const CHAR_INFO& kept = Kept[y * KeptColumns + x];
        Set(x, y, kept.Char.UnicodeChar, kept.Attributes);
      } else {
        Set(x, y, ' ', Plain);
      }
    }
  }
  X = Clamp(KeptX, 0, Columns - 1);
  Y = Clamp(KeptY, 0, Rows - 1);
  Pending = false;
}

void ShowCursor(bool show) {
  if (!show && !CursorHidden) {
    if (!GetConsoleCursorInfo(Output, &Cursor)) return;
    CONSOLE_CURSOR_INFO hidden = Cursor;
    hidden.bVisible = FALSE;
    if (SetConsoleCursorInfo(Output, &hidden)) CursorHidden = true;
  } else if (show && CursorHidden) {
    SetConsoleCursorInfo(Output, &Cursor);
    CursorHidden = false;
  }
}

// Saves the cursor's place (DECSC, SCOSC) or goes back to it (DECRC, SCORC).
void KeepCursor(bool save) {
  if (save) {
    SavedX = X;
    SavedY = Y;
  } else {
    X = Clamp(SavedX, 0, Columns - 1);
    Y = Clamp(SavedY, 0, Rows - 1);
    Pending = false;
  }
}

// Parameter `i`, or `otherwise` where it is missing or 0.
int32_t Parameter(int32_t i, int32_t otherwise) {
  return i < Count && Parameters[i] > 0 ? Parameters[i] : otherwise;
}

void Private(WCHAR final) {
  if (Marker != '?' || (final != 'h' && final != 'l')) return;
  for (int32_t i = 0; i < Count; i++) {
    if (Parameters[i] == 25) ShowCursor(final == 'h');
    if (Parameters[i] == 1049 || Parameters[i] == 1047 || Parameters[i] == 47) AlternateScreen(final == 'h');
  }
}

void Sequence(WCHAR final) {
  if (Marker != 0) {
    Private(final);
    return;
  }
  Pending = Pending && final == 'm';
  int32_t mode = Count > 0 ? Parameters[0] : 0;
  switch (final) {
    case 'H':
    case 'f':
      Y = Clamp(Parameter(0, 1) - 1, 0, Rows - 1);
      X = Clamp(Parameter(1, 1) - 1, 0, Columns - 1);
      break;
    case 'A': Y = Clamp(Y - Parameter(0, 1), 0, Rows - 1); break;
    case 'B': Y = Clamp(Y + Parameter(0, 1), 0, Rows - 1); break;
    case 'C': X = Clamp(X + Parameter(0, 1), 0, Columns - 1); break;
    case 'D': X = Clamp(X - Parameter(0, 1), 0, Columns - 1); break;
    case 'G': X = Clamp(Parameter(0, 1) - 1, 0, Columns - 1); break;
    case 'd': Y = Clamp(Parameter(0, 1) - 1, 0, Rows - 1); break;
    case 'J':
      if (mode == 0) Erase(Y * Columns + X, Columns * Rows);
      if (mode == 1) Erase(0, Y * Columns + X + 1);
      if (mode == 2 || mode == 3) Erase(0, Columns * Rows);
      break;
    case 'K':
      if (mode == 0) Erase(Y * Columns + X, (Y + 1) * Columns);
      if (mode == 1) Erase(Y * Columns, Y * Columns + X + 1);
      if (mode == 2) Erase(Y * Columns, (Y + 1) * Columns);
      break;
    case 'm': Rendition(); break;
    case 's':
    case 'u': KeepCursor(final == 's'); break;
  }
}

void Control(WCHAR c) {
  switch (c) {
    case '\r':
      X = 0;
      Pending = false;
      break;
    case '\n':
      Pending = false;
      LineFeed();
      break;
    case '\b':
      if (X > 0) X--;
      Pending = false;
      break;
    case '\t': X = Clamp((X / 8 + 1) * 8, 0, Columns - 1); break;
  }
}

void Feed(WCHAR c) {
  switch (Reading) {
    case Ground:
      if (c == 0x1B) {
        Reading = Escape;
      } else if (c < 0x20 || c == 0x7F) {
        Control(c);
      } else {
        Put(c);
      }
      return;
    case Escape:
      if (c == '[') {
        Reading = Csi;
        Count = 0;
        Marker = 0;
        Unknown = false;
      } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
        Reading = String;
      } else if (c >= 0x20 && c <= 0x2F) {
        Reading = Intermediate;
      } else if (c == '7' || c == '8') {
        Reading = Ground;
        KeepCursor(c == '7');
      } else if (c != 0x1B) {
        Reading = Ground;  // any other sequence of two characters: dropped
      }
      return;
    case Intermediate:
      if (c == 0x1B) {
        Reading = Escape;
      } else if (c >= 0x30 && c <= 0x7E) {
        Reading = Ground;
      }
      return;
    case Csi:
      if (c >= '0' && c <= '9') {
        if (Count == 0) Parameters[Count++] = 0;
        int32_t& p = Parameters[Count - 1];
        p = p * 10 + (c - '0');
        if (p > MaxParameter) p = MaxParameter;
      } else if (c == ';' || c == ':') {
        if (Count == 0) Parameters[Count++] = 0;
        if (Count < MaxParameters) Parameters[Count++] = 0;
      } else if (c >= 0x3C && c <= 0x3F) {
        Marker = c;
      } else if (c >= 0x20 && c <= 0x2F) {
        Unknown = true;
      } else if (c >= 0x40 && c <= 0x7E) {
        Reading = Ground;
        if (!Unknown) Sequence(c);
      } else if (c == 0x1B) {
        Reading = Escape;
      } else if (c < 0x20) {
        Control(c);
      } else {
        Reading = Ground;
      }
      return;
    case String:
      if (c == 0x07) {
        Reading = Ground;
      } else if (c == 0x1B) {
        Reading = StringEscape;
      }
      return;
    case StringEscape:
      // The string terminator, or a new sequence that ends the string.
      Reading = Escape;
      if (c == '\\')
        Reading = Ground;
      else
        Feed(c);
      return;
  }
}

}  // namespace

void CellsWrite(HANDLE output, const WCHAR* units, int32_t count) {
  Output = output;
  if (!Begin()) return;
  for (int32_t i = 0; i < count && Columns > 0; i++) Feed(units[i]);
  if (Columns > 0) End();
}

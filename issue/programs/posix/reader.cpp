// The reader on POSIX (READER.EXE): shows the text, R7.BIN, a
// screenful at a time in the terminal's alternate screen, and the author's
// note, TEXT.PAS, on F1. Arrows, Page Up / Down, Home and End move; b
// switches between the heavy and the normal look; Esc or q leaves.
//
// The helpers are used when they are there: AMB2.COM at the start
// (it loads the reader's font where there is one to load), THICK.COM and
// NORMAL.COM for the look, CLEAR.COM on the way out.
//
// Without a terminal on standard input the first page is drawn once and the
// program ends; without one on standard output it is written as plain text.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "issue/programs/pager.h"
#include "issue/programs/posix/terminal.h"

extern char** environ;

namespace {

constexpr int MaxRows = 200;
constexpr int NoteCapacity = 8192;

uint8_t Records[RecordCount * RecordSize];
uint8_t Note[NoteCapacity];
int32_t NoteSize;
uint8_t Cells[ScreenColumns * MaxRows * 2];

const uint8_t* Record(void*, int32_t index) { return Records + index * RecordSize; }

// Reads up to `capacity` bytes of `name`; -1 when it cannot be opened.
int32_t Load(const char* name, uint8_t* buffer, int32_t capacity) {
  int fd = open(name, O_RDONLY);
  if (fd < 0) return -1;
  int32_t size = 0;
  ssize_t n;
  while (size < capacity && (n = read(fd, buffer + size, static_cast<size_t>(capacity - size))) > 0) {
    size += static_cast<int32_t>(n);
  }
  close(fd);
  return size;
}

// Starts one of the helpers from the working directory and waits
// for it; one that is not there is simply not used.
void RunHelper(const char* name) {
  if (access(name, X_OK) != 0) return;
  terminal::Flush();
  char path[32] = "./";
  strncat(path, name, sizeof path - 3);
  char* argv[] = {path, nullptr};
  pid_t child;
  if (posix_spawn(&child, path, nullptr, nullptr, argv, environ) != 0) return;
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

Screen MakeScreen(int columns, int rows) {
  Screen screen;
  screen.Cells = Cells;
  screen.Columns = columns < ScreenColumns ? columns : ScreenColumns;
  screen.Rows = rows < MaxRows ? rows : MaxRows;
  if (screen.Rows < 3) screen.Rows = 3;
  return screen;
}

// Sends the cells to the terminal, row by row from the top left corner.
// Only the 128 ASCII characters are sent as they are; the text uses
// no others.
void Show(Screen screen, bool styled) {
  int last = -1;
  for (int row = 0; row < screen.Rows; row++) {
    if (styled) terminal::Write("\x1b[" + std::to_string(row + 1) + ";1H");
    std::string line;
    for (int x = 0; x < screen.Columns; x++) {
      const uint8_t* cell = screen.Cells + (row * screen.Columns + x) * 2;
      if (styled && cell[1] != last) {
        line += terminal::Attribute(cell[1]);
        last = cell[1];
      }
      uint8_t c = cell[0];
      line += c >= 32 && c < 127 ? static_cast<char>(c) : c == 0 ? ' ' : '?';
    }
    if (!styled) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      line += "\n";
    }
    terminal::Write(line);
  }
  if (styled) terminal::Write("\x1b[39;49m");
}

void DrawOnce() {
  int columns = 80, rows = 25;
  if (terminal::Drawable()) {
    terminal::Size(&columns, &rows);
    // The last row stays free for the cursor, so nothing scrolls.
    rows--;
  }
  Screen screen = MakeScreen(columns, rows);
  Pager pager = PagerStart(UsedLines(RecordSource{Record, nullptr}), screen.Rows);
  DrawPage(&pager, RecordSource{Record, nullptr}, screen);
  if (terminal::Drawable()) terminal::Write("\x1b[2J");
  Show(screen, terminal::Drawable());
  if (terminal::Drawable()) terminal::Write("\x1b[" + std::to_string(screen.Rows + 1) + ";1H");
  terminal::Flush();
}

void Read() {
  RunHelper("AMB2.COM");
  terminal::Enter();
  int columns, rows;
  terminal::Size(&columns, &rows);
  Screen screen = MakeScreen(columns, rows);
  int32_t lines = UsedLines(RecordSource{Record, nullptr});
  Pager pager = PagerStart(lines, screen.Rows);
  bool heavy = false;
  bool note = false;
  bool draw = true;
  for (;;) {
    if (terminal::Resized()) {
      terminal::Size(&columns, &rows);
      screen = MakeScreen(columns, rows);
      int32_t top = pager.Top;
      pager = PagerStart(lines, screen.Rows);
      // Keeps the same first line where the new size allows it.
      while (pager.Top < top && PagerApply(&pager, KeyDown) == ActionRedraw) {
      }
      terminal::Write("\x1b[2J");
      draw = true;
    }
    if (draw) {
      if (note) {
        DrawNote(Note, NoteSize, screen);
      } else {
        DrawPage(&pager, RecordSource{Record, nullptr}, screen);
      }
      Show(screen, true);
      terminal::Flush();
      draw = false;
    }
    PagerKey key;
    if (!terminal::ReadKey(-1, &key)) continue;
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
        terminal::Leave();
        return;
    }
  }
}

}  // namespace

int main(int, char** argv) {
  if (Load("R7.BIN", Records, sizeof Records) < 0) {
    fprintf(stderr, "%s: R7.BIN: %s\n", argv[0], strerror(errno));
    return 1;
  }
  int32_t size = Load("TEXT.PAS", Note, NoteCapacity);
  NoteSize = size < 0 ? 0 : size;
  if (terminal::Interactive()) {
    Read();
  } else {
    DrawOnce();
  }
  return 0;
}

// The reader on POSIX (READER.EXE): shows the issue's text, R7.BIN, a
// screenful at a time in the terminal's alternate screen, laid out for the
// terminal's width and laid out again when it changes, and the author's
// note, TEXT.PAS, on n or F1. Arrows, Page Up / Down, Home and End move; b
// switches between the heavy and the normal look; Esc or q leaves (in the
// note: goes back to the issue).
//
// The issue's helpers are used when they are there: AMB2.COM at the start
// (it loads the reader's font where there is one to load), THICK.COM and
// NORMAL.COM for the look, CLEAR.COM on the way out.
//
// Where the output is plain text (not a terminal, NO_COLOR, TERM=dumb) the
// whole text is written, every line of it, and the program ends; with a
// terminal on standard output but none on standard input, the first page
// is drawn once.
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
#include "issue/programs/posix/plain.h"
#include "issue/programs/posix/terminal.h"

extern char** environ;

namespace {

constexpr int MaxColumns = 512;
constexpr int MaxRows = 256;
constexpr int NoteCapacity = 8192;

uint8_t Records[RecordCount * RecordSize];
uint8_t NoteBytes[NoteCapacity];
Note TheNote;
uint8_t Cells[MaxColumns * MaxRows * 2];

const uint8_t* Record(void*, int32_t index) { return Records + index * RecordSize; }
const RecordSource Issue = {Record, nullptr};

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

// Starts one of the issue's helpers from the working directory and waits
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
  screen.Columns = columns < MaxColumns ? columns : MaxColumns;
  if (screen.Columns < 1) screen.Columns = 1;
  screen.Rows = rows < MaxRows ? rows : MaxRows;
  if (screen.Rows < 3) screen.Rows = 3;
  return screen;
}

// Sends the cells to the terminal, row by row from the top left corner.
// Only the printable ASCII characters are sent as they are; the issue's
// text uses no others.
void Show(Screen screen) {
  int last = -1;
  for (int row = 0; row < screen.Rows; row++) {
    std::string line = "\x1b[" + std::to_string(row + 1) + ";1H";
    for (int x = 0; x < screen.Columns; x++) {
      const uint8_t* cell = screen.Cells + (row * screen.Columns + x) * 2;
      if (cell[1] != last) {
        line += terminal::Attribute(cell[1]);
        last = cell[1];
      }
      uint8_t c = cell[0];
      line += c >= 32 && c < 127 ? static_cast<char>(c) : c == 0 ? ' ' : '?';
    }
    terminal::Write(line);
  }
  terminal::Write("\x1b[39;49m");
}

// Writes every line of the text, each with its line end.
void WriteText(TextSource text) {
  for (int32_t index = 0; index < text.Count; index++) {
    const uint8_t* bytes;
    int32_t length = text.Line(text.Context, index, &bytes);
    std::string line;
    for (int32_t k = 0; k < length; k++) {
      uint8_t c = bytes[k];
      line += c >= 32 && c < 127 ? static_cast<char>(c) : '?';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    terminal::Write(line + "\n");
  }
  terminal::Flush();
}

void DrawOnce(TextSource text) {
  int columns, rows;
  terminal::Size(&columns, &rows);
  // The last row stays free for the cursor, so nothing scrolls.
  rows--;
  Screen screen = MakeScreen(columns, rows);
  Pager pager = PagerStart(text, screen.Columns, screen.Rows);
  DrawPage(&pager, text, screen);
  terminal::Write("\x1b[2J");
  Show(screen);
  terminal::Write("\x1b[" + std::to_string(screen.Rows + 1) + ";1H");
  terminal::Flush();
}

void Read(TextSource issue, TextSource note) {
  RunHelper("AMB2.COM");
  terminal::Enter();
  int columns, rows;
  terminal::Size(&columns, &rows);
  Screen screen = MakeScreen(columns, rows);
  Reader reader = ReaderStart(issue, note, screen.Columns, screen.Rows);
  bool heavy = false;
  bool draw = true;
  for (;;) {
    if (terminal::Resized()) {
      terminal::Size(&columns, &rows);
      screen = MakeScreen(columns, rows);
      ReaderResize(&reader, issue, note, screen.Columns, screen.Rows);
      terminal::Write("\x1b[2J");
      draw = true;
    }
    if (draw) {
      ReaderDraw(&reader, issue, note, screen);
      Show(screen);
      terminal::Flush();
      draw = false;
    }
    PagerKey key;
    if (!terminal::ReadKey(-1, &key)) continue;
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
  int32_t size = Load("TEXT.PAS", NoteBytes, NoteCapacity);
  NoteStart(&TheNote, NoteBytes, size < 0 ? 0 : size);
  TextSource issue = IssueText(&Issue);
  if (PlainOutput()) {
    WriteText(issue);
  } else if (terminal::Interactive()) {
    Read(issue, NoteText(&TheNote));
  } else {
    DrawOnce(issue);
  }
  return 0;
}

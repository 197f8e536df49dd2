// The text console on Windows. On a console, every byte is written as its
// code page 437 glyph through WriteConsoleW, colours are the console's
// attributes (SetConsoleTextAttribute) on black, as on the DOS screen, so
// that they read on a console of any background, and clearing fills the
// screen buffer in the attributes found and homes the cursor; the
// attributes the console had are given back when the process ends. With
// NO_COLOR set (to anything but the empty string) there is no colour.
// Wine's console on a terminal draws background 0 in the terminal's own
// background, and light grey on black in the terminal's own colours: under
// Wine (whose processes hold WINECONFIGDIR) white is drawn on dark grey,
// so that both colours read on a light terminal as on a dark one.
// When standard output is redirected, the glyphs go out as UTF-8 and there
// is neither colour nor clearing.
//
// Output collects in a static buffer and goes out when it is full, before a
// colour changes, before input is read, before a program starts and when
// the process ends.
#include <windows.h>

#include "codepage/codepage.h"
#include "platform/platform.h"
#include "platform/windows/win.h"

namespace {

enum : int32_t { OutputSize = 1024, LineBufferSize = 256 };
enum : WORD { LightGrey = 7, White = 15, DarkGreyBackground = 0x80, ForegroundBits = 0x0F, BackgroundBits = 0xF0 };

HANDLE Output;
bool OnConsole;           // standard output is a console screen buffer
bool Coloured;            // and colours are wanted
WORD OriginalAttributes;  // as the console had them at the start
WORD Background;          // the background bits of OriginalAttributes
WORD WhiteBackground;     // the background bits white is drawn on
// The colour the console shows, when the launcher set it and no program
// ran since.
bool ColourKnown;
int32_t CurrentColour;

// The text as UTF-16 code units; for anything but a console they are
// written as UTF-8.
WCHAR Wide[OutputSize];
uint8_t Bytes[3 * OutputSize];
int32_t Used;

char LineBuffer[LineBufferSize];

int32_t WriteWide() {
  int32_t done = 0;
  while (done < Used) {
    DWORD n;
    if (!WriteConsoleW(Output, Wide + done, static_cast<DWORD>(Used - done), &n, nullptr)) return LastError();
    if (n == 0) return ErrorWriteShort;
    done += static_cast<int32_t>(n);
  }
  return 0;
}

int32_t WriteBytes() {
  int32_t count = 0;
  for (int32_t i = 0; i < Used; i++) count += Utf8FromUnicode(Wide[i], Bytes + count);
  int32_t done = 0;
  while (done < count) {
    DWORD n;
    if (!WriteFile(Output, Bytes + done, static_cast<DWORD>(count - done), &n, nullptr)) return LastError();
    if (n == 0) return ErrorWriteShort;
    done += static_cast<int32_t>(n);
  }
  return 0;
}

bool Acts(uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }

int32_t Put(uint8_t c) {
  if (Used == OutputSize) {
    int32_t error = ConsoleFlush();
    if (error != 0) return error;
  }
  Wide[Used++] = Acts(c) ? c : Cp437Unicode(c);
  return 0;
}

// Standard input as the launcher may read it; null when there is none.
HANDLE Input() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  return input == INVALID_HANDLE_VALUE ? nullptr : input;
}

// Reads up to the line feed that ends the line. Console input in its line
// mode hands over the whole line when Enter is pressed, so it is read in
// one piece; anything else is read one byte at a time, so nothing after
// the line is taken from programs that read the same input later. The end
// of a file, or of a pipe whose writer is gone, ends the wait; a pipe that
// has no data yet is waited on.
int32_t ReadLine(HANDLE input, DWORD piece) {
  for (;;) {
    DWORD n;
    if (!ReadFile(input, LineBuffer, piece, &n, nullptr)) {
      DWORD code = GetLastError();
      if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
      // A pipe in its non-blocking mode has nothing yet; it has no event
      // to wait on, so it is asked again a little later.
      if (code == ERROR_NO_DATA) {
        Sleep(10);
        continue;
      }
      return ErrorFromSystem(code);
    }
    if (n == 0) return 0;
    for (DWORD i = 0; i < n; i++) {
      if (LineBuffer[i] == '\n' || (piece > 1 && LineBuffer[i] == '\r')) return 0;
    }
  }
}

}  // namespace

int32_t ConsoleFlush() {
  if (Used == 0) return 0;
  // Without standard output (a process started detached) the text has
  // nowhere to go and is dropped.
  int32_t error = Output == nullptr ? 0 : OnConsole ? WriteWide() : WriteBytes();
  Used = 0;
  return error;
}

void ConsoleRestore() {
  if (OnConsole && ColourKnown) SetConsoleTextAttribute(Output, OriginalAttributes);
  ColourKnown = false;
}

void ConsoleForgetColour() { ColourKnown = false; }

int32_t ConsoleSetup() {
  Output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (Output == INVALID_HANDLE_VALUE) Output = nullptr;
  CONSOLE_SCREEN_BUFFER_INFO info;
  DWORD mode;
  OnConsole = Output != nullptr && GetConsoleMode(Output, &mode) && GetConsoleScreenBufferInfo(Output, &info);
  if (OnConsole) {
    OriginalAttributes = info.wAttributes;
    Background = static_cast<WORD>(info.wAttributes & BackgroundBits);
    char value[2];
    Coloured = GetEnvironmentVariableA("NO_COLOR", value, sizeof value) == 0;
    if (GetEnvironmentVariableA("WINECONFIGDIR", value, sizeof value) != 0) WhiteBackground = DarkGreyBackground;
  }
  return 0;
}

int32_t ConsoleSetColour(int32_t colour) {
  if (!Coloured || (ColourKnown && colour == CurrentColour)) return 0;
  // What was written so far keeps the colour it was written in.
  int32_t error = ConsoleFlush();
  if (error != 0) return error;
  WORD attributes = static_cast<WORD>(colour & ForegroundBits);
  if (attributes == White) attributes |= WhiteBackground;
  if (!SetConsoleTextAttribute(Output, attributes)) return LastError();
  CurrentColour = colour;
  ColourKnown = true;
  return 0;
}

int32_t ConsoleWrite(const uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    int32_t error = Put(bytes[i]);
    if (error != 0) return error;
  }
  return 0;
}

int32_t ConsoleLineEnd() {
  int32_t error = Put(13);
  return error != 0 ? error : Put(10);
}

int32_t ConsoleClear() {
  if (!OnConsole) return 0;
  int32_t error = ConsoleFlush();
  if (error != 0) return error;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(Output, &info)) return LastError();
  // The whole buffer, blank in light grey on the background as found, as
  // DOS clears its screen.
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  COORD home = {0, 0};
  DWORD n;
  if (!FillConsoleOutputCharacterW(Output, L' ', cells, home, &n)) return LastError();
  if (!FillConsoleOutputAttribute(Output, static_cast<WORD>(Background | LightGrey), cells, home, &n)) {
    return LastError();
  }
  if (!SetConsoleCursorPosition(Output, home)) return LastError();
  return 0;
}

int32_t ConsoleReadLine() {
  int32_t error = ConsoleFlush();
  if (error != 0) return error;
  HANDLE input = Input();
  // No standard input at all: nothing will ever come.
  if (input == nullptr) return 0;
  DWORD mode;
  return ReadLine(input, GetConsoleMode(input, &mode) ? LineBufferSize : 1);
}

// The text console on a POSIX terminal: standard output, code page 437
// glyphs written as UTF-8, colours as SGR sequences. Only what every POSIX
// system offers lives here.
//
// Output collects in a static buffer and goes out on ConsoleFlush (the
// launcher flushes each line it writes), when the buffer is full, before
// input is read, before a program starts and when the process ends. The
// colours are drawn on black, as on the DOS screen, so that they read on a
// terminal of any background, and the terminal's own colours come back
// before the screen is cleared and when the process ends. When standard
// output is not a terminal, or TERM is unset or "dumb", only the text is
// written: no colour and no clearing; NO_COLOR leaves out the colour alone.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include "codepage/codepage.h"
#include "platform/platform.h"
#include "platform/posix/posix.h"

namespace {

// The console's colour numbers as SGR foreground digits (30 + n, or 90 + n
// for the bright half), written with the black background (40).
const uint8_t SgrColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum : int32_t { OutputSize = 1024, NoColour = -1, UnknownColour = -2 };

uint8_t Output[OutputSize];
int32_t OutputUsed;
// A glyph's UTF-8 bytes, a colour's sequence and a byte read, in module
// state like every buffer of the launcher. Every variable here starts as
// zero; ConsoleSetup sets what must start otherwise.
uint8_t Glyph[3];
uint8_t ColourSequence[8];
char Typed;
struct pollfd InputReady;
bool Styled;    // a terminal that takes escape sequences: clearing
bool Coloured;  // and colour
// NoColour: the terminal's default, as the launcher found it; UnknownColour:
// whatever a started program left.
int32_t CurrentColour;

int32_t Put(const uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    if (OutputUsed == OutputSize) {
      int32_t error = ConsoleFlush();
      if (error != 0) return error;
    }
    Output[OutputUsed++] = bytes[i];
  }
  return 0;
}

int32_t PutText(const char* text) {
  int32_t length = 0;
  while (text[length]) length++;
  return Put(reinterpret_cast<const uint8_t*>(text), length);
}

int32_t PutGlyph(uint8_t c) { return Put(Glyph, Cp437Utf8(c, Glyph)); }

// Standard descriptors that are closed get /dev/null, so that no file the
// program opens later takes their number and receives console traffic. A
// closed standard output is a console that cannot take a line: the
// launcher stops with its error (EBADF's) before it writes or creates
// anything, so that nothing lands on descriptor 1.
int32_t OpenMissingStandardDescriptors() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) return ErrorFromErrno(EBADF);
    int opened = open("/dev/null", O_RDWR);
    if (opened < 0) return ErrorFromErrno(errno);
    if (opened != fd) return ErrorInvalidHandle;
  }
  return 0;
}

}  // namespace

int32_t ConsoleFlush() {
  int32_t done = 0;
  while (done < OutputUsed) {
    ssize_t n = write(STDOUT_FILENO, Output + done, static_cast<size_t>(OutputUsed - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      OutputUsed = 0;
      return ErrorFromErrno(error);
    }
    done += static_cast<int32_t>(n);
  }
  OutputUsed = 0;
  return 0;
}

const char ResetColour[] = "\x1b[39;49m";

void ConsoleRestore() {
  if (CurrentColour == NoColour) return;
  (void)!write(STDOUT_FILENO, ResetColour, sizeof ResetColour - 1);
  CurrentColour = NoColour;
}

void ConsoleForgetColour() {
  if (Coloured) CurrentColour = UnknownColour;
}

int32_t ConsoleSetup() {
  CurrentColour = NoColour;
  int32_t error = OpenMissingStandardDescriptors();
  if (error != 0) return error;
  const char* noColour = getenv("NO_COLOR");
  // Escape sequences need a terminal type that takes them: without one, or
  // with "dumb", the terminal would show them as text.
  const char* type = getenv("TERM");
  Styled = isatty(STDOUT_FILENO) && type != nullptr && type[0] != 0 && !SameIgnoringCase(type, "dumb");
  Coloured = Styled && (noColour == nullptr || noColour[0] == 0);
  return 0;
}

int32_t ConsoleSetColour(int32_t colour) {
  if (!Coloured || colour == CurrentColour) return 0;
  CurrentColour = colour;
  ColourSequence[0] = 0x1b;
  ColourSequence[1] = '[';
  ColourSequence[2] = static_cast<uint8_t>(colour < 8 ? '3' : '9');
  ColourSequence[3] = static_cast<uint8_t>('0' + SgrColour[colour & 7]);
  ColourSequence[4] = ';';
  ColourSequence[5] = '4';
  ColourSequence[6] = '0';
  ColourSequence[7] = 'm';
  return Put(ColourSequence, 8);
}

int32_t ConsoleWrite(const uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    uint8_t c = bytes[i];
    int32_t error = (c == 7 || c == 8 || c == 10 || c == 13) ? Put(bytes + i, 1) : PutGlyph(c);
    if (error != 0) return error;
  }
  return 0;
}

int32_t ConsoleLineEnd() { return PutText("\n"); }

int32_t ConsoleClear() {
  if (!Styled) return 0;
  // Cleared in the terminal's own colours, not in black.
  if (CurrentColour != NoColour) {
    CurrentColour = NoColour;
    int32_t error = PutText(ResetColour);
    if (error != 0) return error;
  }
  return PutText("\x1b[2J\x1b[H");
}

int32_t ConsoleReadLine() {
  int32_t error = ConsoleFlush();
  if (error != 0) return error;
  // One byte at a time, so nothing after the line is taken from programs
  // that read the same input later.
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &Typed, 1);
    if (n < 0 && errno == EINTR) continue;
    // An input that another process made non-blocking has nothing yet:
    // wait until it has, or ends.
    if (n < 0 && errno == EAGAIN) {
      InputReady.fd = STDIN_FILENO;
      InputReady.events = POLLIN;
      if (poll(&InputReady, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (n < 0) return ErrorFromErrno(errno);
    if (n == 0 || Typed == '\n') return 0;
  }
}

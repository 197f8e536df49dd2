// The text console on a POSIX terminal: standard output, code page 437
// glyphs written as UTF-8, colours as SGR sequences. Only what every POSIX
// system offers lives here.
//
// Output collects in a static buffer and goes out when it is full, before
// input is read, before a program starts and when the process ends. When
// standard output is not a terminal, or NO_COLOR is set, only the text is
// written: no colour and no clearing.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/posix.h"

namespace {

// Unicode for each code page 437 byte. 7, 8, 10 and 13 never use their
// entry: they act as bell, backspace, line feed and carriage return.
const uint16_t Glyphs[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// The console's colour numbers as SGR foreground digits (30 + n, or 90 + n
// for the bright half).
const uint8_t SgrColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum : int32_t { OutputSize = 1024, NoColour = -1, UnknownColour = -2 };

uint8_t Output[OutputSize];
int32_t OutputUsed;
bool Styled;                    // a terminal that takes colour and clearing
// NoColour: the terminal's default, as the launcher found it; UnknownColour:
// whatever a started program left.
int32_t CurrentColour = NoColour;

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

int32_t PutGlyph(uint8_t c) {
  uint32_t u = Glyphs[c];
  uint8_t bytes[3];
  if (u < 0x80) {
    bytes[0] = static_cast<uint8_t>(u);
    return Put(bytes, 1);
  }
  if (u < 0x800) {
    bytes[0] = static_cast<uint8_t>(0xC0 | (u >> 6));
    bytes[1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
    return Put(bytes, 2);
  }
  bytes[0] = static_cast<uint8_t>(0xE0 | (u >> 12));
  bytes[1] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
  bytes[2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
  return Put(bytes, 3);
}

// Standard descriptors that are closed get /dev/null, so that no file the
// program opens later takes their number and receives console traffic.
int32_t OpenMissingStandardDescriptors() {
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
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

void ConsoleRestore() {
  if (CurrentColour == NoColour) return;
  static const char reset[] = "\x1b[39m";
  (void)!write(STDOUT_FILENO, reset, sizeof reset - 1);
  CurrentColour = NoColour;
}

void ConsoleForgetColour() {
  if (Styled) CurrentColour = UnknownColour;
}

int32_t ConsoleSetup() {
  int32_t error = OpenMissingStandardDescriptors();
  if (error != 0) return error;
  const char* noColour = getenv("NO_COLOR");
  Styled = isatty(STDOUT_FILENO) && (noColour == nullptr || noColour[0] == 0);
  return 0;
}

int32_t ConsoleSetColour(int32_t colour) {
  if (!Styled || colour == CurrentColour) return 0;
  CurrentColour = colour;
  uint8_t sequence[5] = {0x1b, '[', static_cast<uint8_t>(colour < 8 ? '3' : '9'),
                         static_cast<uint8_t>('0' + SgrColour[colour & 7]), 'm'};
  return Put(sequence, 5);
}

int32_t ConsoleWrite(const uint8_t* bytes, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    uint8_t c = bytes[i];
    int32_t error = (c == 7 || c == 8 || c == 10 || c == 13) ? Put(&c, 1) : PutGlyph(c);
    if (error != 0) return error;
  }
  return 0;
}

int32_t ConsoleLineEnd() { return PutText("\n"); }

int32_t ConsoleClear() {
  if (!Styled) return 0;
  return PutText("\x1b[2J\x1b[H");
}

int32_t ConsoleReadLine() {
  int32_t error = ConsoleFlush();
  if (error != 0) return error;
  // One byte at a time, so nothing after the line is taken from programs
  // that read the same input later.
  for (;;) {
    char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno);
    if (n == 0 || c == '\n') return 0;
  }
}

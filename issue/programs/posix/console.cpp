// The console of the POSIX programs: the terminal on standard
// output and input, through what POSIX offers and the escape sequences
// every terminal of the last decades knows (ECMA-48 and the alternate
// screen). What the terminal sends is read apart by issue/lib/terminal.h.
#include "issue/programs/console.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "codepage/codepage.h"
#include "issue/lib/terminal.h"

extern char** environ;

namespace {

enum : int32_t { OutputSize = 16384 };

char Output[OutputSize];
int32_t Used;
const char* ProgramName = "";
int LoadError;

const char EnterSequence[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
const char LeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

struct termios Saved;
volatile sig_atomic_t Active;
volatile sig_atomic_t Changed;
// A pipe the signal handlers write a byte into whenever they set Changed,
// so a wait for a key that has begun just after Changed was looked at still
// ends at once.
int Wake[2] = {-1, -1};
// Bytes of keys typed while the terminal's answer was awaited, kept in
// order for ConsoleReadKey.
TerminalKeys Kept;
const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void WriteAll(const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(STDOUT_FILENO, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

// Entering and leaving run with every signal held back, so a signal finds
// the terminal either as the session has it (and its handler restores it)
// or restored; never half of either.
struct Held {
  sigset_t old;
  Held() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
  }
  ~Held() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// Restores the terminal; safe inside a signal handler (write, tcsetattr
// and sigprocmask only).
void Restore() {
  Held held;
  if (!Active) return;
  Active = 0;
  WriteAll(LeaveSequence, sizeof LeaveSequence - 1);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &Saved);
}

void Begin() {
  Held held;
  struct termios raw = Saved;
  // Keys one at a time and unechoed; signals stay on, so Ctrl-C still ends
  // the program, through the handler below.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  WriteAll(EnterSequence, sizeof EnterSequence - 1);
  Active = 1;
}

void MarkChanged() {
  Changed = 1;
  if (Wake[1] >= 0) {
    char byte = 0;
    ssize_t ignored = write(Wake[1], &byte, 1);  // a full pipe wakes the wait as well
    (void)ignored;
  }
}

void Handle(int number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

void OnEndingSignal(int number) {
  Restore();
  // Ends the way the signal would have ended the program, so the parent
  // sees it.
  signal(number, SIG_DFL);
  raise(number);
}

void OnStop(int) {
  int error = errno;
  bool wasActive = Active;
  Restore();
  // Stops for real: the default action, with the signal no longer blocked
  // as it is inside its own handler.
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Here again after SIGCONT.
  Handle(SIGTSTP, OnStop);
  if (wasActive) {
    Begin();
    MarkChanged();
  }
  errno = error;
}

void OnResize(int) {
  int error = errno;
  MarkChanged();
  errno = error;
}

// Makes the wake-up pipe: both ends non-blocking and not passed on to the
// helpers. Without it a resize still ends a wait by the signal alone.
void OpenWake() {
  if (pipe(Wake) != 0) {
    Wake[0] = Wake[1] = -1;
    return;
  }
  for (int fd : Wake) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

// One byte from the terminal within `milliseconds`: -1 when none came (or
// a signal came first), -2 at the end of input.
int32_t ReadByte(void*, int32_t milliseconds) {
  struct pollfd in = {STDIN_FILENO, POLLIN, 0};
  if (poll(&in, 1, milliseconds) <= 0) return -1;
  unsigned char c;
  ssize_t n = read(STDIN_FILENO, &c, 1);
  if (n == 0) return -2;
  return n == 1 ? c : -1;
}

int64_t Now(void*) { return ConsoleMilliseconds(); }

const TerminalInput Input = {ReadByte, Now, nullptr};

}  // namespace

int main(int, char** argv) {
  if (argv[0] != nullptr) ProgramName = argv[0];
  int32_t status = ProgramMain();
  ConsoleLeave();
  return status;
}

bool ConsolePlain() {
  if (!isatty(STDOUT_FILENO)) return true;
  const char* term = getenv("TERM");
  return term != nullptr && strcmp(term, "dumb") == 0;
}

bool ConsoleColour() {
  const char* noColour = getenv("NO_COLOR");
  return noColour == nullptr || noColour[0] == '\0';
}

bool ConsoleInteractive() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

void ConsoleSize(int32_t* columns, int32_t* rows) {
  struct winsize size = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    *columns = size.ws_col;
    *rows = size.ws_row;
    return;
  }
  *columns = 80;
  *rows = 24;
}

bool ConsoleTrueColour() {
  const char* c = getenv("COLORTERM");
  return c != nullptr && (strcmp(c, "truecolor") == 0 || strcmp(c, "24bit") == 0);
}

bool ConsoleSixel() {
  if (!Active) return false;
  Out("\x1b[c");
  ConsoleFlush();
  // The answer, ESC [ ? attributes separated by ';', then 'c', awaited for
  // a bounded while in all, however many keys come before it; they are
  // kept for ConsoleReadKey. An answer that comes later, or broken, is
  // read and dropped by ConsoleReadKey.
  return TerminalSixel(Input, &Kept);
}

bool ConsoleCellPixels(int32_t* width, int32_t* height) {
  struct winsize size = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0 ||
      size.ws_xpixel == 0 || size.ws_ypixel == 0) {
    return false;
  }
  *width = size.ws_xpixel / size.ws_col;
  *height = size.ws_ypixel / size.ws_row;
  return *width > 0 && *height > 0;
}

void ConsoleEnter() {
  if (tcgetattr(STDIN_FILENO, &Saved) != 0) return;
  for (int number : EndingSignals) Handle(number, OnEndingSignal);
  Handle(SIGTSTP, OnStop);
  OpenWake();
  Handle(SIGWINCH, OnResize);
  atexit(ConsoleLeave);
  Begin();
}

void ConsoleLeave() {
  ConsoleFlush();
  Restore();
}

bool ConsoleResized() {
  if (!Changed) return false;
  Changed = 0;
  char bytes[64];
  while (Wake[0] >= 0 && read(Wake[0], bytes, sizeof bytes) > 0) {
  }
  return true;
}

bool ConsoleReadKey(int32_t milliseconds, PagerKey* key) {
  if (Kept.At < Kept.Count) return TerminalKeptKey(Input, &Kept, key);
  if (Changed) return false;
  struct pollfd in[2] = {{STDIN_FILENO, POLLIN, 0}, {Wake[0], POLLIN, 0}};
  if (poll(in, Wake[0] >= 0 ? 2 : 1, milliseconds) <= 0 || in[0].revents == 0) return false;
  return TerminalKey(Input, &Kept, ReadByte(nullptr, 0), key);
}

int64_t ConsoleMilliseconds() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void Out(const char* text) {
  while (*text) {
    if (Used == OutputSize) ConsoleFlush();
    Output[Used++] = *text++;
  }
}

void OutUnit(uint16_t unit) {
  uint8_t bytes[4];
  bytes[Utf8FromUnicode(unit, bytes)] = 0;
  Out(reinterpret_cast<const char*>(bytes));
}

void OutLineEnd() { Out("\n"); }

void ConsoleFlush() {
  WriteAll(Output, static_cast<size_t>(Used));
  Used = 0;
}

void ConsoleComplain(const char* file, const char* reason) {
  ConsoleFlush();
  fprintf(stderr, "%s: %s: %s\n", ProgramName, file, reason != nullptr ? reason : strerror(LoadError));
}

int32_t LoadFile(const char* name, uint8_t* buffer, int32_t capacity) {
  int fd = open(name, O_RDONLY);
  if (fd < 0) {
    LoadError = errno;
    return -1;
  }
  int32_t size = 0;
  ssize_t n;
  while (size < capacity && (n = read(fd, buffer + size, static_cast<size_t>(capacity - size))) > 0) {
    size += static_cast<int32_t>(n);
  }
  close(fd);
  return size;
}

void RunHelper(const char* name) {
  if (access(name, X_OK) != 0) return;
  ConsoleFlush();
  char path[32] = "./";
  strncat(path, name, sizeof path - 3);
  char* argv[] = {path, nullptr};
  pid_t child;
  if (posix_spawn(&child, path, nullptr, nullptr, argv, environ) != 0) return;
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// Process entry and exit, the failure line and the command line, for POSIX
// systems. Only what every POSIX system offers lives here.
#include <signal.h>
#include <unistd.h>

#include "platform/common.h"
#include "platform/platform.h"
#include "platform/posix/posix.h"

// The first byte of the program image, placed by the linker. Places in the
// failure line count from here, so they do not move when the image is
// loaded at another address.
extern "C" const char __executable_start[];

int ArgumentCount;
char** Arguments;
uint32_t SignalsToRestore;

namespace {

[[noreturn]] void Fail(int32_t error, uintptr_t place) {
  // What the console still holds comes first, so the line follows the text
  // that preceded the failure; a failure to write it changes nothing now.
  (void)ConsoleFlush();
  char line[FailureLineCapacity];
  int32_t length = FormatFailureLine(line, static_cast<uint32_t>(error), static_cast<uint16_t>(place >> 16),
                                     static_cast<uint16_t>(place));
  (void)!write(STDOUT_FILENO, line, static_cast<size_t>(length));
  ConsoleRestore();
  _exit(error & 255);
}

}  // namespace

__attribute__((noinline)) void Check(int32_t error) {
  if (error == 0) return;
  uintptr_t place = reinterpret_cast<uintptr_t>(__builtin_return_address(0)) -
                    reinterpret_cast<uintptr_t>(__executable_start);
  Fail(error, place);
}

void ProcessExit(int32_t status) {
  Check(ConsoleFlush());
  ConsoleRestore();
  _exit(status);
}

// The command tail is the arguments joined by single blanks, so an argument
// of the tail never spans two of the process's arguments.
namespace {

TailWalk WalkTail(uint8_t* first, int32_t capacity) {
  TailWalk walk = TailWalkStart(first, capacity);
  for (int i = 1; i < ArgumentCount; i++) {
    if (i > 1) TailWalkByte(&walk, ' ');
    for (const char* p = Arguments[i]; *p; p++) TailWalkByte(&walk, static_cast<uint8_t>(*p));
  }
  return walk;
}

}  // namespace

int32_t CommandArgCount() { return WalkTail(nullptr, 0).Count; }

int32_t CommandFirstArg(uint8_t* text, int32_t capacity) { return WalkTail(text, capacity).FirstLength; }

int main(int argc, char** argv) {
  ArgumentCount = argc;
  Arguments = argv;
  // A file-size limit must make a write come short (error 101), and a
  // closed pipe a console write fail (the failure line's path and number),
  // not end the process before it can say so.
  static const int changed[] = {SIGXFSZ, SIGPIPE};
  static struct sigaction ignore, old;
  ignore.sa_handler = SIG_IGN;
  for (int signal : changed) {
    sigaction(signal, &ignore, &old);
    if (old.sa_handler != SIG_IGN) SignalsToRestore |= 1u << signal;
  }
  LauncherMain();
  ProcessExit(0);
}

// Process entry and exit, the failure line and the command line, for POSIX
// systems. Only POSIX calls are made here; where the image begins, which
// the failure line counts from, is the linker's (linux/image.cpp).
#include <signal.h>
#include <unistd.h>

#include "platform/common.h"
#include "platform/platform.h"
#include "platform/posix/posix.h"

int ArgumentCount;
char** Arguments;
uint32_t SignalsToRestore;

namespace {

// The failure line, in module state like every buffer of the launcher.
char FailureLine[FailureLineCapacity];

[[noreturn]] void Fail(int32_t error, uintptr_t place) {
  // What the console still holds comes first, so the line follows the text
  // that preceded the failure; a failure to write it changes nothing now.
  (void)ConsoleFlush();
  int32_t length = FormatFailureLine(FailureLine, static_cast<uint32_t>(error),
                                     static_cast<uint16_t>(place >> 16), static_cast<uint16_t>(place));
  (void)!write(STDOUT_FILENO, FailureLine, static_cast<size_t>(length));
  ConsoleRestore();
  EndWitness();
  _exit(error & 255);
}

}  // namespace

__attribute__((noinline)) void Check(int32_t error) {
  if (error == 0) return;
  uintptr_t place = reinterpret_cast<uintptr_t>(__builtin_return_address(0)) - ImageStart();
  Fail(error, place);
}

void ProcessExit(int32_t status) {
  Check(ConsoleFlush());
  ConsoleRestore();
  EndWitness();
  // Asked to end while a program ran: the signal has its default action
  // again since the programs were done, and ends the process as it would
  // have without the launcher's wait, so that its parent sees it.
  if (StopSignal != 0) kill(getpid(), StopSignal);
  _exit(status);
}

// The command tail is the arguments joined by single blanks, so an argument
// of the tail never spans two of the process's arguments.
void WalkCommandTail(TailWalk* walk) {
  for (int i = 1; i < ArgumentCount; i++) {
    if (i > 1) TailWalkByte(walk, ' ');
    for (const char* p = Arguments[i]; *p; p++) TailWalkByte(walk, static_cast<uint8_t>(*p));
  }
}

int main(int argc, char** argv) {
  ArgumentCount = argc;
  Arguments = argv;
  // A file-size limit must make a write come short (error 101), and a
  // closed pipe a console write fail (the failure line's path and number),
  // not end the process before it can say so. The others are changed only
  // while the programs run (program.cpp).
  const uint32_t changed =
      1u << SIGXFSZ | 1u << SIGPIPE | 1u << SIGINT | 1u << SIGQUIT | 1u << SIGTERM | 1u << SIGHUP;
  static struct sigaction ignore, old;
  ignore.sa_handler = SIG_IGN;
  for (int signal = 1; signal < 32; signal++) {
    if ((changed >> signal & 1) == 0) continue;
    sigaction(signal, signal == SIGXFSZ || signal == SIGPIPE ? &ignore : nullptr, &old);
    if (old.sa_handler != SIG_IGN) SignalsToRestore |= 1u << signal;
  }
  LauncherMain();
  ProcessExit(0);
}

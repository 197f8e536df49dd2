/* A program on the lean run-time alone, for runtime_test.cpp: it prints
   what the start-up code set up, or breaks a rule that the image must stop
   it for.

     probe          the canary in hex, two relocated words, $PROBE
     probe smash    writes past a local array: the canary check must end it
     probe write    writes to a relocated constant: the page must refuse it
     probe wait     polls nothing for 200 ms and prints what poll gave
     probe calls L  makes the run-time's calls with values held across
                    them, and prints what came back: "kept" when every
                    value held survived them all, poll's, lseek's and
                    close's results with errno, the name prctl set and
                    read back, and whether fstatat took the link L as a
                    link (its fourth argument) or followed it */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

extern uintptr_t __stack_chk_guard;

/* Pointers, so the table needs relocations and lies in the data that is
   made read-only once they are applied. Visible and read at an index the
   compiler cannot know, so that it stays a table in memory. */
const char* const Words[] = {"relocated", "words"};
volatile int First = 0;

static void Put(const char* text) {
  size_t length = 0;
  while (text[length]) length++;
  if (write(1, text, length) != (ssize_t)length) _exit(3);
}

/* Whether the first argument is `word`; the run-time has no strcmp. */
static int Asked(int argc, char** argv, const char* word) {
  if (argc < 2) return 0;
  const char* a = argv[1];
  while (*a && *a == *word) a++, word++;
  return *a == *word;
}

__attribute__((noinline)) static int Smash(size_t count) {
  char bytes[8];
  memset(bytes, 'x', count);
  return bytes[1];
}

static void PutNumber(long value) {
  char digits[24];
  int n = 0;
  unsigned long v = value < 0 ? 0ul - (unsigned long)value : (unsigned long)value;
  do digits[n++] = (char)('0' + v % 10);
  while ((v /= 10) != 0);
  char text[26];
  int at = 0;
  if (value < 0) text[at++] = '-';
  while (n > 0) text[at++] = digits[--n];
  text[at] = 0;
  Put(text);
}

/* A value the compiler cannot know: from the process's number. */
__attribute__((noinline)) static unsigned long Seed(unsigned long k) {
  return (unsigned long)getpid() * 2654435761ul + k;
}

volatile unsigned long Expected;

static int Calls(const char* link) {
  /* Twelve values live across every call: more than any of the three
     architectures has registers that a call must keep, so some sit in
     those registers and some on the stack. */
  unsigned long a = Seed(1), b = Seed(2), c = Seed(3), d = Seed(4), e = Seed(5), f = Seed(6);
  unsigned long g = Seed(7), h = Seed(8), i = Seed(9), j = Seed(10), k = Seed(11), l = Seed(12);
  Expected = a ^ b * 3 ^ c * 5 ^ d * 7 ^ e * 11 ^ f * 13 ^ g * 17 ^ h * 19 ^ i * 23 ^ j * 29 ^ k * 31 ^ l * 37;
  int polled = poll(0, 0, 0);
  errno = 0;
  long seek = (long)lseek(-1, 0, SEEK_SET);
  int seekError = errno;
  errno = 0;
  int closed = close(-1);
  int closeError = errno;
  int named = prctl(PR_SET_NAME, (unsigned long)"probed", 0, 0, 0);
  char name[17] = {0};
  int read = prctl(PR_GET_NAME, (unsigned long)name, 0, 0, 0);
  struct stat status;
  int linked = fstatat(AT_FDCWD, link, &status, AT_SYMLINK_NOFOLLOW);
  int isLink = linked == 0 && S_ISLNK(status.st_mode);
  int pid = getpid();
  unsigned long now = a ^ b * 3 ^ c * 5 ^ d * 7 ^ e * 11 ^ f * 13 ^ g * 17 ^ h * 19 ^ i * 23 ^ j * 29 ^ k * 31 ^ l * 37;
  Put(now == Expected ? "kept" : "lost");
  Put(" poll ");
  PutNumber(polled);
  Put(" lseek ");
  PutNumber(seek);
  Put(" ");
  PutNumber(seekError);
  Put(" close ");
  PutNumber(closed);
  Put(" ");
  PutNumber(closeError);
  Put(" prctl ");
  PutNumber(named);
  PutNumber(read);
  Put(" ");
  Put(name);
  Put(isLink ? " link" : " followed");
  Put(pid > 1 ? " pid\n" : " no pid\n");
  return 0;
}

int main(int argc, char** argv) {
  if (Asked(argc, argv, "wait")) {
    struct pollfd none = {-1, POLLIN, 0};
    PutNumber(poll(&none, 1, 200));
    Put("\n");
    return 0;
  }
  if (Asked(argc, argv, "calls") && argc > 2) return Calls(argv[2]);
  if (Asked(argc, argv, "smash")) {
    volatile size_t count = 64;
    return Smash(count);
  }
  if (Asked(argc, argv, "write")) {
    *(const char* volatile*)&Words[First] = "written";
    return 0;
  }
  char hex[17];
  for (int i = 0; i < 16; i++) hex[i] = "0123456789abcdef"[(__stack_chk_guard >> (60 - 4 * i)) & 15];
  hex[16] = 0;
  Put(hex);
  Put(" ");
  Put(Words[First]);
  Put(" ");
  Put(Words[First + 1]);
  Put(" ");
  const char* probe = getenv("PROBE");
  Put(probe ? probe : "(none)");
  Put("\n");
  return 0;
}

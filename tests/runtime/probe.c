/* A program on the lean run-time alone, for runtime_test.cpp: it prints
   what the start-up code set up, or breaks a rule that the image must stop
   it for.

     probe          the canary in hex, two relocated words, $PROBE
     probe smash    writes past a local array: the canary check must end it
     probe write    writes to a relocated constant: the page must refuse it */
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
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

int main(int argc, char** argv) {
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

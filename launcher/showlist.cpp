// show_members: prints the show of launcher/members.h for the scripts and
// the build, which take it from here rather than write it again. One name
// a line, upper-cased as the member store writes it:
//
//   show_members           the members, in the order of the directory
//   show_members started   the programs a full show starts, in order
//   show_members removed   the files a full show removes, in order
//
// A host program: it may use the standard library.
#include <stdio.h>
#include <string.h>

#include "launcher/members.h"
#include "memberstore/membername.h"

namespace {

void Print(const char* name) {
  for (const char* c = name; *c; c++) putchar(UpperCaseLetter(static_cast<uint8_t>(*c)));
  putchar('\n');
}

void PrintList(const NameList& list) {
  for (int32_t i = 0; i < list.Count; i++) Print(NameOf(list, i));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    for (int32_t i = 0; i < ShowDirectoryCount; i++) Print(FileNames[ShowDirectory[i]]);
  } else if (argc == 2 && strcmp(argv[1], "started") == 0) {
    PrintList(FullShowPrograms);
  } else if (argc == 2 && strcmp(argv[1], "removed") == 0) {
    PrintList(FullShowRemovals);
    PrintList(CommonRemovals);
  } else {
    fputs("Usage: show_members [started|removed]\n", stderr);
    return 2;
  }
  return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}

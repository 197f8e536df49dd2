// What the POSIX platform files share among themselves. Besides them only
// the POSIX platform's own tests include this: they link the file and
// program layers without process.cpp and define its variables themselves.
#ifndef PLATFORM_POSIX_POSIX_H
#define PLATFORM_POSIX_POSIX_H

#include <stdint.h>

// The program's number for an errno value (see errors.cpp).
int32_t ErrorFromErrno(int error);

// Writes out what the console has buffered.
int32_t ConsoleFlush();
// Puts the terminal's foreground back to its default if it was changed.
void ConsoleRestore();
// Forgets which colour the terminal shows, after another program had it,
// so that the next colour is set whatever it is.
void ConsoleForgetColour();

// Finds the working directory's entry for `name`: the exact name when it
// exists, else the first entry whose name matches ignoring ASCII case, else
// the name itself. `resolved` receives a zero-terminated name of at most
// 255 bytes. A name with "/" or a zero byte is refused with error 3.
int32_t ResolveName(const uint8_t* name, int32_t length, char* resolved);

// Whether the process was started with the file-size signal ignored; the
// launcher ignores it itself, so that a size limit makes writes come short.
extern bool FileSizeSignalIgnoredAtStart;

extern int ArgumentCount;
extern char** Arguments;

#endif

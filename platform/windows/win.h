// What the Windows platform files share among themselves: the error table,
// the console's buffer and colour, and the check of a plain file name.
#ifndef PLATFORM_WINDOWS_WIN_H
#define PLATFORM_WINDOWS_WIN_H

#include <stdint.h>

// The program's number for a Windows error code (GetLastError), in DOS
// terms (see errors.cpp).
int32_t ErrorFromSystem(uint32_t code);
// The program's number for the last error of the calling thread.
int32_t LastError();

// Gives the console back the attributes it had when the process started.
void ConsoleRestore();
// Forgets which colour the console shows, after another program had it, so
// that the next colour is set whatever it is.
void ConsoleForgetColour();

// Copies the counted `name` into `target` (`capacity` bytes),
// zero-terminated. Only a plain name of the working directory passes: a
// zero or control byte, a path separator, a drive or stream colon, a
// wildcard or a name of `capacity` bytes or more is refused with error 3.
int32_t CopyFileName(const uint8_t* name, int32_t length, char* target, int32_t capacity);

#endif

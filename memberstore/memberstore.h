// The member store: owns the data file appended to the launcher, writes its
// members into the working directory, and holds the start-up notice switch.
// Any failure of the file system stops the program (see Check in
// platform/platform.h); none of these procedures reports an error.
#ifndef MEMBERSTORE_MEMBERSTORE_H
#define MEMBERSTORE_MEMBERSTORE_H

#include <stdint.h>

#include "memberstore/countedstring.h"
#include "memberstore/datafile.h"
#include "memberstore/membername.h"

// Byte position of the data file in the launcher file. Set once by the
// launcher before its first ExtractMember call.
extern int32_t DataFileBase;

// Writes every entry that matches `memberName` ("clear.com", in any case)
// into the working directory under the upper-cased `memberName`; a later
// match replaces what an earlier one wrote. `launcherFileName` names the
// launcher file, the same in every call. Returns whether a file was
// written: false, having written nothing, when no entry matches.
bool ExtractMember(const CountedText& launcherFileName, const CountedText& memberName);

// Ends the extractions: a launcher file that the port keeps open from one
// ExtractMember call to the next (POSIX, Windows) is closed. Called once,
// after the last ExtractMember and before a program starts, so that no
// program inherits the file.
void EndExtraction();

// The start-up step: when the first argument is "/(C)", shows the Notice and
// waits for a line of input. Does nothing otherwise.
void NoticeSwitch();

#endif

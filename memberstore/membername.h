// The rules by which a request names a member: upper-casing and the split
// at the first dot. The member store looks entries up by them, and the host
// tool judges names and packs members by the same rules, so that what the
// tool writes is what the launcher finds.
#ifndef MEMBERSTORE_MEMBERNAME_H
#define MEMBERSTORE_MEMBERNAME_H

#include <stdint.h>

#include "memberstore/countedstring.h"
#include "memberstore/datafile.h"

// `c` with 'a' to 'z' replaced by 'A' to 'Z'; every other byte, the letters
// of code page 437 included, is kept.
uint8_t UpperCaseLetter(uint8_t c);

// The index of the first '.' among the `length` bytes of `chars`, or -1
// when there is none.
int32_t FirstDot(const uint8_t* chars, int32_t length);

// A request as the directory is looked up for it: the name upper-cased,
// which is also the name the member is written under, and the Name and Ext
// an entry must hold to answer it: the upper-cased name split at its first
// dot into the stem before it (cut to 8) and the extension after it (cut to
// 3). Without a dot the stem is empty and the extension is the start of the
// name.
struct MemberRequest {
  CountedText Upper;
  CountedString<NameCapacity> Stem;
  CountedString<ExtCapacity> Ext;
};

// Upper-cases `name` and splits it at its first dot.
void MakeRequest(const CountedText& name, MemberRequest* request);

// Whether `entry` answers `request`: the same stem and extension, as
// counted strings (case counts, bytes after the lengths do not).
inline bool Answers(const MemberEntry& entry, const MemberRequest& request) {
  return Equal(entry.Name, request.Stem) && Equal(entry.Ext, request.Ext);
}

#endif

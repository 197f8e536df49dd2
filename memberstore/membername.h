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

// Returns `s` with each byte upper-cased by UpperCaseLetter; the length is
// unchanged.
CountedText UpperCaseName(CountedText s);

// The index of the first '.' among the `length` bytes of `chars`, or -1
// when there is none.
int32_t FirstDot(const uint8_t* chars, int32_t length);

// Splits `name` at its first dot into the stem before it (cut to 8) and the
// extension after it (cut to 3): the Name and Ext an entry must hold to
// match the request. Without a dot the stem is empty and the extension is
// the start of the name. Case is kept; a request is upper-cased first.
void SplitRequest(const CountedText& name, CountedString<NameCapacity>* stem,
                  CountedString<ExtCapacity>* ext);

#endif

// What a terminal sends the issue's POSIX programs, read apart: the keys
// (plain characters, UTF-8 characters, ECMA-48 control sequences for the
// arrows, Page Up / Down, Home, End and F1) and the terminal's own answers
// and reports, which are never keys; and the answer to the device
// attributes question (ESC [ c), awaited for a bounded while, with the keys
// typed meanwhile kept for later. No input of its own: the bytes come
// through a TerminalInput, so a test or a fuzzer can feed any.
#ifndef ISSUE_LIB_TERMINAL_H
#define ISSUE_LIB_TERMINAL_H

#include <stdint.h>

#include "issue/lib/pager.h"

enum : int32_t {
  AnswerMilliseconds = 500,  // how long the terminal's answer is awaited
  FollowMilliseconds = 50,   // the gap within a sequence's bytes
  TerminalKept = 64,         // bytes of keys kept while an answer is awaited
};

// Where the bytes come from: Next returns the next byte that comes within
// `milliseconds` (0: only one already there), -1 when none came (or the
// wait was cut short), -2 at the end of input; Now is a clock in
// milliseconds that only moves forward.
struct TerminalInput {
  int32_t (*Next)(void* context, int32_t milliseconds);
  int64_t (*Now)(void* context);
  void* Context;
};

// The bytes of keys typed while an answer was awaited, in order: they come
// before any new byte. Lone marks an Esc that came alone (no byte within
// FollowMilliseconds), so that it stays the Esc key whatever came after.
struct TerminalKeys {
  uint8_t Bytes[TerminalKept];
  bool Lone[TerminalKept];
  int32_t At;
  int32_t Count;
};

// Reads what begins with `first` (a byte from the input, or one kept) and
// the bytes that follow it. True with `key` for a key (the end of input is
// KeyQuit, Esc alone too); false for what is no key: an answer or report
// of the terminal, a control byte no key sends, a sequence that breaks off
// or holds a byte no sequence holds (then the rest of its burst is read and
// dropped with it).
bool TerminalKey(TerminalInput input, TerminalKeys* kept, int32_t first, PagerKey* key);

// The key the kept bytes begin with, as TerminalKey reads it; false as
// there, and when none are kept.
bool TerminalKeptKey(TerminalInput input, TerminalKeys* kept, PagerKey* key);

// The next byte: a kept one, else one from the input within
// `milliseconds`.
int32_t TerminalNext(TerminalInput input, TerminalKeys* kept, int32_t milliseconds);

// Awaits the answer to the device attributes question for up to
// AnswerMilliseconds in all, however many keys come before it, and keeps
// those keys. True when the answer (ESC [ ? attributes separated by ';',
// then 'c') lists sixel graphics (4); false for an answer without, none in
// time, or a broken one.
bool TerminalSixel(TerminalInput input, TerminalKeys* kept);

#endif

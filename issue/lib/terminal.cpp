// The keys and answers a terminal sends, read apart.
#include "issue/lib/terminal.h"

namespace {

enum : int32_t {
  MaxNumber = 9999,  // numbers in sequences are held to this
  MaxSequence = 64,  // bytes of a sequence before it counts as broken
};

int32_t Raw(TerminalInput input, int32_t milliseconds) { return input.Next(input.Context, milliseconds); }

void Keep(TerminalKeys* kept, int32_t c, bool lone = false) {
  if (kept->At == kept->Count) kept->At = kept->Count = 0;
  if (kept->Count < TerminalKept) {
    kept->Lone[kept->Count] = lone;
    kept->Bytes[kept->Count++] = static_cast<uint8_t>(c);
  }
}

// Drops what follows at once: the rest of a burst that cannot be read,
// every byte that comes within a short gap of the one before.
void Drain(TerminalInput input) {
  for (int32_t n = 0; n < 4096 && Raw(input, FollowMilliseconds) >= 0; n++) {
  }
}

// A control sequence after ESC [: its private marker ('?', '>', '=' or
// '<' as its first byte; 0 for none), its first 16 numbers, each held to
// MaxNumber, its final byte, and the bytes it came as.
struct Sequence {
  int32_t Marker;
  int32_t Numbers[16];
  int32_t Count;
  int32_t Final;
  uint8_t Bytes[MaxSequence];
  int32_t Length;
};

// Reads a control sequence, the kept bytes first where `kept` is given;
// false when it breaks off, or holds a byte that no sequence holds (then
// the rest of its burst is dropped with it).
bool ReadSequence(TerminalInput input, TerminalKeys* kept, Sequence* s) {
  s->Marker = s->Count = s->Final = s->Length = 0;
  int32_t number = 0;
  for (;;) {
    int32_t c = kept ? TerminalNext(input, kept, FollowMilliseconds) : Raw(input, FollowMilliseconds);
    if (c < 0) return false;
    if (s->Length == MaxSequence) {
      Drain(input);
      return false;
    }
    s->Bytes[s->Length++] = static_cast<uint8_t>(c);
    if (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
      if (number > MaxNumber) number = MaxNumber;
    } else if (c == ';' || c == ':') {
      if (s->Count < 16) s->Numbers[s->Count++] = number;
      number = 0;
    } else if (c >= '<' && c <= '?') {
      if (s->Length == 1) s->Marker = c;
    } else if (c >= 0x20 && c <= 0x2F) {
      // an intermediate byte
    } else if (c >= 0x40 && c <= 0x7E) {
      if (s->Count < 16) s->Numbers[s->Count++] = number;
      s->Final = c;
      return true;
    } else {
      Drain(input);
      return false;
    }
  }
}

// Skips a string the terminal sends (an OSC, DCS, APC or PM answer) up to
// its end, BEL or ESC \.
void SkipString(TerminalInput input, TerminalKeys* kept) {
  int32_t last = 0;
  for (int32_t n = 0; n < 4096; n++) {
    int32_t c = TerminalNext(input, kept, FollowMilliseconds);
    if (c < 0 || c == 7 || (last == 27 && c == '\\')) return;
    last = c;
  }
  Drain(input);
}

// The key that ESC begins; false for what is no key: a terminal's answer or
// report, or a sequence that breaks off.
bool DecodeEscape(TerminalInput input, TerminalKeys* kept, PagerKey* key) {
  int32_t first = TerminalNext(input, kept, FollowMilliseconds);
  if (first < 0) {
    *key = KeyQuit;  // Esc alone
    return true;
  }
  switch (first) {
    case ']':
    case 'P':
    case '_':
    case '^': SkipString(input, kept); return false;
    case 'O':
      // F1 as ESC O P, and the cursor keys in application mode.
      switch (TerminalNext(input, kept, FollowMilliseconds)) {
        case 'A': *key = KeyUp; return true;
        case 'B': *key = KeyDown; return true;
        case 'H': *key = KeyHome; return true;
        case 'F': *key = KeyEnd; return true;
        case 'P': *key = KeyNote; return true;
      }
      *key = KeyOther;
      return true;
    case '[': break;
    default: *key = KeyOther; return true;  // Alt and a key
  }
  Sequence s;
  if (!ReadSequence(input, kept, &s) || s.Marker != 0) return false;
  switch (s.Final) {
    case 'A': *key = KeyUp; return true;
    case 'B': *key = KeyDown; return true;
    case 'H': *key = KeyHome; return true;
    case 'F': *key = KeyEnd; return true;
    case 'P': *key = KeyNote; return true;  // F1 as ESC [ P
    case '~':
      switch (s.Numbers[0]) {
        case 1:
        case 7: *key = KeyHome; return true;
        case 4:
        case 8: *key = KeyEnd; return true;
        case 5: *key = KeyPageUp; return true;
        case 6: *key = KeyPageDown; return true;
        case 11: *key = KeyNote; return true;  // F1 as ESC [ 1 1 ~
      }
      *key = KeyOther;
      return true;
    case '[':
      // The Linux console's F1: ESC [ [ A.
      *key = TerminalNext(input, kept, FollowMilliseconds) == 'A' ? KeyNote : KeyOther;
      return true;
    case 'c':  // device attributes
    case 'R':  // the cursor's position
    case 'n':  // status
    case 't':  // the window
    case 'y':  // a mode
    case 'I':  // focus in
    case 'O':  // focus out
      return false;
  }
  *key = KeyOther;
  return true;
}

}  // namespace

int32_t TerminalNext(TerminalInput input, TerminalKeys* kept, int32_t milliseconds) {
  if (kept->At < kept->Count) return kept->Bytes[kept->At++];
  return Raw(input, milliseconds);
}

bool TerminalKeptKey(TerminalInput input, TerminalKeys* kept, PagerKey* key) {
  if (kept->At >= kept->Count) return false;
  bool lone = kept->Lone[kept->At];
  int32_t c = kept->Bytes[kept->At++];
  if (c == 27 && lone) {
    *key = KeyQuit;
    return true;
  }
  return TerminalKey(input, kept, c, key);
}

bool TerminalKey(TerminalInput input, TerminalKeys* kept, int32_t c, PagerKey* key) {
  if (c == -1) return false;
  if (c == -2) {
    // The terminal is gone: nothing more will come, so the program ends.
    *key = KeyQuit;
    return true;
  }
  if (c == 27) return DecodeEscape(input, kept, key);
  if (c >= 0xC2 && c <= 0xF4) {
    // A character beyond ASCII, in UTF-8: its continuation bytes with it.
    for (int32_t more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1; more > 0; more--) {
      int32_t next = TerminalNext(input, kept, FollowMilliseconds);
      if (next < 0x80 || next > 0xBF) return false;
    }
    *key = KeyOther;
    return true;
  }
  // What no key sends: control bytes but those of Ctrl-C, Backspace, Tab,
  // Enter; bytes that cannot begin a UTF-8 character.
  if ((c < 32 && c != 3 && c != 8 && c != 9 && c != 10 && c != 13) || c >= 0x80) return false;
  *key = TypedKey(static_cast<uint32_t>(c));
  return true;
}

bool TerminalSixel(TerminalInput input, TerminalKeys* kept) {
  int64_t deadline = input.Now(input.Context) + AnswerMilliseconds;
  for (;;) {
    int64_t left = deadline - input.Now(input.Context);
    int32_t c = left > 0 ? Raw(input, static_cast<int32_t>(left)) : -1;
    if (c < 0) return false;
    if (c != 27) {
      Keep(kept, c);
      continue;
    }
    int32_t next = Raw(input, FollowMilliseconds);
    if (next != '[') {
      Keep(kept, 27, next < 0);
      if (next >= 0) Keep(kept, next);
      continue;
    }
    Sequence s;
    if (!ReadSequence(input, nullptr, &s)) return false;
    if (s.Marker == '?' && s.Final == 'c') {
      for (int32_t i = 0; i < s.Count; i++) {
        if (s.Numbers[i] == 4) return true;
      }
      return false;
    }
    // A key's sequence.
    Keep(kept, 27);
    Keep(kept, '[');
    for (int32_t i = 0; i < s.Length; i++) Keep(kept, s.Bytes[i]);
  }
}

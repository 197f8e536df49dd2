// The platform's portable parts, which every target builds the same way
// from its own calls (common.cpp), and which the in-memory platform of the
// tests links as well: the failure line (failureline.cpp, which the host
// tool links to quote it) and the walk over the command tail.
// FileReadExact, CommandArgCount and CommandFirstArg, declared in
// platform.h, are built here too.
#ifndef PLATFORM_COMMON_H
#define PLATFORM_COMMON_H

#include <stdint.h>

// The failure line's wording: FailureLineHead, the error number, then
// FailureLineTail with its zeros replaced by the place's digits.
inline constexpr const char* FailureLineHead = "Runtime error ";
inline constexpr const char* FailureLineTail = " at 0000:0000.\r\n";

// The number of characters of `text` before its zero.
constexpr int32_t WordingLength(const char* text) {
  int32_t length = 0;
  while (text[length] != 0) length++;
  return length;
}

// The longest failure line: the wording around a number of ten digits, the
// most an error number has.
enum : int32_t { FailureLineCapacity = WordingLength(FailureLineHead) + 10 + WordingLength(FailureLineTail) };

// Writes the failure line "Runtime error NNN at SSSS:OOOO." CR LF into
// `line` (FailureLineCapacity bytes) and returns its length. The number has
// three digits with leading zeros, or as many as it needs above 999; the
// place is four hexadecimal digits of `segment`, a colon and four of
// `offset`.
int32_t FormatFailureLine(char* line, uint32_t error, uint16_t segment, uint16_t offset);

// A walk over the command tail, byte by byte, for CommandArgCount and
// CommandFirstArg (common.cpp): each target hands the bytes of its tail to
// TailWalkByte in WalkCommandTail.
// Arguments are the runs of bytes above 32; blanks and every control
// character separate them. The walk counts them and copies the first, cut
// to `Capacity` bytes, into `First`.
struct TailWalk {
  int32_t Count;
  bool Inside;  // the last byte belonged to an argument
  uint8_t* First;
  int32_t Capacity;
  int32_t FirstLength;
};

// A walk that has seen no byte yet; `first` may be null when `capacity` is 0.
TailWalk TailWalkStart(uint8_t* first, int32_t capacity);
// Takes the next byte of the tail.
void TailWalkByte(TailWalk* walk, uint8_t c);
// Hands every byte of the target's command tail, first to last, to
// TailWalkByte(walk, ...); defined by each target's process.cpp.
void WalkCommandTail(TailWalk* walk);

#endif

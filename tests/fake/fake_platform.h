// An in-memory platform for tests: files in a map (names that differ only in
// ASCII case are one file, as on the real targets), a console that records
// each character with its colour (and each flush as a "flush" call), a
// command line set by the test, programs
// that are only recorded, and a call counter that can make the Nth platform
// call fail. Check and ProcessExit jump back to FakeRun instead of ending
// the process. The platform's portable parts (platform/common.cpp:
// FileReadExact, the command-tail walk) are linked with it, as with every
// target.
#ifndef TESTS_FAKE_FAKE_PLATFORM_H
#define TESTS_FAKE_FAKE_PLATFORM_H

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

struct FakeCharacter {
  uint8_t Byte;
  int32_t Colour;
};

struct FakeState {
  std::map<std::string, std::vector<uint8_t>> Files;
  std::vector<FakeCharacter> Console;  // line ends appear as '\n'
  std::string Input;                   // console input; each ReadLine takes a line
  int32_t LinesRead = 0;
  int32_t Clears = 0;
  std::string Cleared;                   // the text the clears took away, without colours
  std::vector<std::string> CommandLine;  // the process's arguments, joined by blanks
  std::vector<std::string> Calls;        // "open NAME", "create NAME", "read N", ...
  std::vector<std::string> ProgramsRun;
  int32_t OpenHandles = 0;

  // The call (1-based, counted over every platform call that can fail) that
  // fails, and the error it returns; 0 for none.
  int32_t FailCall = 0;
  int32_t FailError = 0;
  int32_t CallCount = 0;
  // Limits every FileRead to this many bytes per call (0: none).
  int32_t ReadPiece = 0;
  // The program (1-based, counted over ProgramRun calls) during which the
  // process is asked to end; 0 for none.
  int32_t StopDuringProgram = 0;
};

struct FakeOutcome {
  bool Stopped = false;  // Check stopped the program
  int32_t Error = 0;     // the error Check stopped with
  const void* Place = nullptr;
  bool Exited = false;  // ProcessExit was called
  int32_t Status = 0;
};

extern FakeState Fake;

// Clears the state for a new test.
void FakeReset();
// Runs `body` until it returns, a Check stops it, or ProcessExit ends it.
FakeOutcome FakeRun(const std::function<void()>& body);
// The console text without colours.
std::string FakeConsoleText();

#endif

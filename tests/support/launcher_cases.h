// The launcher's black-box cases, written once for every target: which
// command tails choose which mode and show the Notice, what each mode
// writes, starts and removes in which order, and where each failure stops
// it. A target's suite supplies a runner (how to start its launcher image in
// a folder and what the run left behind) and instantiates the cases with
// LAUNCHER_CASES; the cases that only one target has stay in its suite.
//
// A runner for a further target (another POSIX image under an emulator,
// say) is a LauncherRunner: most are ProcessRunner's (process_runner.h)
// with a command put before the image. A row that a target cannot run is
// named in LeftOut with the reason; the row then reports itself as left out
// and passes.
#ifndef TESTS_SUPPORT_LAUNCHER_CASES_H
#define TESTS_SUPPORT_LAUNCHER_CASES_H

#include <gtest/gtest.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/datafile.h"
#include "tests/support/failure.h"
#include "tests/support/files.h"

// A file put into the working folder before the launcher starts.
struct PlantedFile {
  std::string Name;
  std::string Bytes;
  bool ReadOnly = false;
  // The runner's witness of that name in place of Bytes (Prepare puts it
  // there), a program that logs its name when it is started.
  bool Program = false;
};

// One start of the launcher, in a folder of its own. Names are given in
// lower case; a target whose names are upper case writes them so.
struct Launch {
  std::string Tail = "";                      // the command tail the launcher is to see
  bool Fed = true;                            // standard input holds Input; false: it is at its end
  std::string Input = "\n";                   // lines ended by LF; the runner gives them its line end
  std::vector<std::string> LeaveOut = {};     // members left out of the data file ("TEXT.PAS")
  std::string LauncherName = "tolvreen.exe";  // the name of the launcher file
  bool FromElsewhere = false;                 // started by its path from another, empty folder
  int32_t CutTo = -1;                         // the data file cut to this many bytes (-1: whole)
  std::vector<PlantedFile> Planted = {};      // in the working folder before the start
  bool SmallDisk = false;                     // CHICK.LBM of BigMemberSize bytes does not fit on the disk
  bool ConsoleFull = false;                   // standard output a device that takes nothing
  bool ReaderReadsLine = false;               // the reader reads one line and logs "reader got LINE"
};

// The size of CHICK.LBM in a launch with SmallDisk, and of every other
// member that is not a program.
inline constexpr size_t BigMemberSize = 40000;
inline constexpr size_t MemberSize = 3000;

// What a launch left behind.
struct Outcome {
  int Status = -1;                           // the exit status (error level)
  std::vector<std::string> Log;              // one line per program start, in order: "eight", "reader got x"
  std::vector<std::set<std::string>> Found;  // for each start, the files it found (the runner's own logs not)
  std::map<std::string, Bytes> Left;   // the working folder's files afterwards, launcher and logs left out
  std::optional<std::string> Console;  // what the launcher wrote to the console, where the runner sees it
  std::optional<bool> NoticeShown;     // where the runner tells it without Console
  FailureLine Failure;                 // the failure line, where the runner sees one
  // The errno of opening the launcher file for writing as soon as the
  // launcher has returned (ETXTBSY while a process of its own runs on), 0
  // when it opened; where the runner tries it.
  std::optional<int> WriteOpenError;
};

// A launch with the launcher file made for it.
struct PreparedLaunch {
  Launch Setup;
  std::vector<TestMember> Members;
  Bytes File;  // the launcher image, then the data file (cut when the setup says so)
};

struct LauncherRunner {
  std::string Target;        // "POSIX", for messages
  std::string Image;         // the launcher image
  int32_t Base = 0;          // where its data file begins
  std::string LauncherName;  // the launcher file's name as this target writes it
  std::string LineEnd;       // the console's line end: "\n" or "\r\n"
  // The bytes of a program that is started (EIGHT.EXE, READER.EXE, 82.EXE):
  // a witness that appends its name (lower case, no extension) as a line to
  // the log and lists the files it finds; with `readsLine` it reads a line
  // first and logs "reader got LINE".
  std::function<Bytes(const std::string& file, bool readsLine)> Program;
  // Runs each launch in a folder of its own and reports what it left, in the
  // order given.
  std::function<std::vector<Outcome>(const std::vector<PreparedLaunch>&)> Run;
  // The bytes of CHICK.LBM that a SmallDisk launch writes, where the
  // target knows them; 0: some, but not all.
  size_t DiskFullWritten = 0;
  // The folder shows every name in upper case (DOS): the rows' names of
  // planted files are compared so.
  bool UpperCaseFolder = false;
  // Rows this target does not run, by name, with the reason.
  std::map<std::string, std::string> LeftOut;
};

// The show's members for `runner`, `leaveOut` left out: the runner's
// witnesses for the three programs started, Pattern(MemberSize, i) for
// member i otherwise (BigMemberSize bytes for CHICK.LBM with `bigPicture`).
std::vector<TestMember> ShowMembers(const LauncherRunner& runner,
                                    const std::vector<std::string>& leaveOut = {}, bool readsLine = false,
                                    bool bigPicture = false);
// The runner's launcher image with a data file of `members` behind it.
Bytes LauncherFile(const LauncherRunner& runner, const std::vector<TestMember>& members);
// A new folder holding the launcher file for `members` under `name`
// (default: the runner's LauncherName).
std::string MakeShow(const LauncherRunner& runner, const std::vector<TestMember>& members,
                     const std::string& name = "");
// The members and the launcher file for `launch`, and the planted
// programs' bytes.
PreparedLaunch Prepare(const LauncherRunner& runner, const Launch& launch);
// `text` with each LF replaced by `lineEnd`.
std::string WithLineEnds(const std::string& text, const std::string& lineEnd);
// A launcher file name as a target of upper-case names writes it.
std::string Upper(std::string name);

// The shared tables, checked against `runner`.
void CheckTailCases(const LauncherRunner& runner);
void CheckLineCases(const LauncherRunner& runner);
void CheckFailureCases(const LauncherRunner& runner);
// Every row named in the runner's LeftOut exists.
void CheckLeftOutRowsExist(const LauncherRunner& runner);

// The shared cases as tests of `Suite`, against the runner that `runner()`
// returns (a function, so that the runner is made when a test runs).
#define LAUNCHER_CASES(Suite, runner)                                                      \
  TEST(Suite, TheCommandTailChoosesTheModeAndTheNotice) { CheckTailCases(runner()); }      \
  TEST(Suite, TheSwitchTakesOneLineAndLeavesTheRest) { CheckLineCases(runner()); }         \
  TEST(Suite, FailuresStopWithTheirNumberAtTheirOwnPlace) { CheckFailureCases(runner()); } \
  TEST(Suite, RowsLeftOutAreRowsOfTheTables) { CheckLeftOutRowsExist(runner()); }

#endif

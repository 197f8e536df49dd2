// The launcher cases' runner for a launcher image that the host starts as a
// process: a POSIX image directly or under an emulator, a Windows image
// under Wine. Each launch gets a new folder; the launcher file is started
// by its path, with the command tail made into arguments.
#ifndef TESTS_SUPPORT_PROCESS_RUNNER_H
#define TESTS_SUPPORT_PROCESS_RUNNER_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/launcher_cases.h"
#include "tests/support/process.h"

struct ProcessTarget {
  std::string Target;                     // for messages: "POSIX"
  std::string Image;                      // the launcher image
  int32_t Base = 0;                       // where its data file begins
  std::vector<std::string> Wrapper = {};  // put before the launcher file's path: {"wine"}, {"qemu-aarch64"}
  RunOptions Options = {};                // for every run: environment, deadline
  // How the tail reaches the launcher. false: as one argument, or none when
  // it is empty (a POSIX launcher joins its arguments by blanks, so any
  // tail can be given so). true: one argument a word, a word of two quotes
  // as an empty argument, for a host that rebuilds the tail from arguments
  // (Wine: one blank between them, quotes around an empty one or one that
  // holds a blank or tab).
  bool TailAsWords = false;
  std::string LineEnd = "\n";  // the console's line end
  // The witnesses, as LauncherRunner::Program.
  std::function<Bytes(const std::string& file, bool readsLine)> Program = nullptr;
  // How a SmallDisk launch runs out of room: a file-size limit of
  // SmallDiskBytes (RLIMIT_FSIZE, which an emulator passes on), or a
  // file system of its own just too small for the picture (tmpfs; root).
  enum { FileSizeLimit, SmallFileSystem } Disk = FileSizeLimit;
  std::map<std::string, std::string> LeftOut = {};
};

// The limit of a FileSizeLimit disk: CHICK.LBM stops at that many bytes.
inline constexpr long SmallDiskBytes = 8192;

LauncherRunner ProcessRunner(const ProcessTarget& target);

// The witness programs as POSIX shell scripts.
Bytes ScriptWitness(const std::string& file, bool readsLine);

// The case a POSIX launcher has beyond the tables: it ignores SIGPIPE and
// SIGXFSZ for itself, and SIGINT and SIGQUIT while a program runs, and
// catches SIGTERM and SIGHUP, and none of it reaches the program it starts,
// which finds the signal actions and mask it finds started directly by the
// shell. For a runner of witness scripts (ScriptWitness).
void CheckProgramSignalActions(const LauncherRunner& runner);
// Its run under a parent that ignores SIGHUP, SIGINT and SIGQUIT, as a
// row a runner can leave out.
inline constexpr const char* IgnoringParentRow = "the signals of a parent that ignores some";

#endif

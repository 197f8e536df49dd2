// Runs a program in a folder and collects what it did: its exit status and
// everything it wrote to standard output, through a pipe or a pseudo-
// terminal. A run that takes longer than its deadline is killed.
#ifndef TESTS_LAUNCHER_RUN_PROGRAM_H
#define TESTS_LAUNCHER_RUN_PROGRAM_H

#include <sys/types.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

struct RunOptions {
  std::string Input = "";            // standard input; ignored with NoInput
  bool NoInput = false;              // standard input at end (/dev/null)
  bool CloseInput = false;           // standard input closed (no pseudo-terminal)
  bool Terminal = false;             // output (and input) on a pseudo-terminal
  long FileSizeLimit = -1;           // RLIMIT_FSIZE in bytes, SIGXFSZ at its default
  std::string OutputFile = "";       // standard output to this file (no pseudo-terminal)
  std::vector<std::string> Environment = {};  // added NAME=VALUE entries
  int DeadlineSeconds = 20;
  // Called once the program has started (no pseudo-terminal), with its
  // process id. The program then leads a process group of its own, so a
  // signal sent to the group reaches it and the programs it starts.
  std::function<void(pid_t)> WhileRunning = nullptr;
};

struct RunResult {
  int Status = -1;  // exit status, or -1 when killed by a signal
  bool TimedOut = false;
  std::string Output;
};

RunResult RunProgram(const std::string& folder, const std::vector<std::string>& argv, const RunOptions& options = {});

// A new empty folder under the test's temporary folder, removed when the
// test program ends (kept when KEEP_TEST_FOLDERS is set).
std::string MakeFolder();
// The names in `folder`.
std::set<std::string> FolderEntries(const std::string& folder);
std::string ReadFileText(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes, int mode = 0644);

#endif

// Runs a program in a folder and collects what it did: its exit status and
// everything it wrote to standard output, through a pipe or a pseudo-
// terminal, and on request its standard error apart. A run that takes
// longer than its deadline is killed.
#ifndef TESTS_SUPPORT_PROCESS_H
#define TESTS_SUPPORT_PROCESS_H

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct RunOptions {
  std::string Input = "";            // standard input; ignored with NoInput
  bool NoInput = false;              // standard input at end (/dev/null)
  bool CloseInput = false;           // standard input closed (no pseudo-terminal)
  bool Terminal = false;             // output (and input) on a pseudo-terminal
  long FileSizeLimit = -1;           // RLIMIT_FSIZE in bytes, SIGXFSZ at its default
  std::string OutputFile = "";       // standard output to this file (no pseudo-terminal)
  bool CaptureErrors = false;        // standard error into RunResult::Err (no pseudo-terminal)
  std::vector<std::string> Environment = {};  // added NAME=VALUE entries
  int DeadlineSeconds = 20;
  // Called once the program has started (no pseudo-terminal), with its
  // process id. The program then leads a process group of its own, so a
  // signal sent to the group reaches it and the programs it starts.
  std::function<void(pid_t)> WhileRunning = nullptr;
};

struct RunResult {
  // The exit status; a signal shows as 128 + its number, so a crash never
  // passes for a status.
  int Status = -1;
  bool TimedOut = false;
  std::string Out;  // standard output (or the terminal's output)
  std::string Err;  // standard error, with CaptureErrors
};

RunResult RunProgram(const std::string& folder, const std::vector<std::string>& argv, const RunOptions& options = {});

#endif

// Runs a program in a folder and collects what it did: its exit status and
// everything it wrote to standard output, through a pipe or a pseudo-
// terminal, and on request its standard error apart. A run that takes
// longer than its deadline is killed.
#ifndef TESTS_SUPPORT_PROCESS_H
#define TESTS_SUPPORT_PROCESS_H

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

struct RunOptions {
  std::string Input = "";                     // standard input; ignored with NoInput
  bool NoInput = false;                       // standard input at end (/dev/null)
  bool CloseInput = false;                    // standard input closed (no pseudo-terminal)
  bool CloseOutput = false;                   // standard output closed (no pseudo-terminal)
  bool Terminal = false;                      // output (and input) on a pseudo-terminal
  int Columns = 80, Rows = 25;                // the pseudo-terminal's size
  int PixelsAcross = 0, PixelsDown = 0;       // its size in pixels, as it tells it (0: not told)
  long FileSizeLimit = -1;                    // RLIMIT_FSIZE in bytes, SIGXFSZ at its default
  std::string OutputFile = "";                // standard output to this file (no pseudo-terminal)
  bool ClosedOutput = false;                  // standard output a pipe nobody reads (no pseudo-terminal)
  bool CaptureErrors = false;                 // standard error into RunResult::Err (no pseudo-terminal)
  std::vector<std::string> Environment = {};  // added NAME=VALUE entries
  std::vector<std::string> Unset = {};        // NAMEs taken out of the environment
  bool PlainUser = false;                     // as the plain user (below) when the tests run as root
  // Root only: as a user of its own (ProcessLimitUid, which runs nothing
  // else) whose processes may be this many at most (RLIMIT_NPROC).
  int ProcessLimit = -1;
  // Signals ignored as it starts, as nohup leaves SIGHUP and a shell a
  // background job's SIGINT and SIGQUIT.
  std::vector<int> Ignored = {};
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

// The user of a run with a ProcessLimit: one of this test process alone,
// so that the runs of tests going on at the same time (other rows, other
// build folders) count none of each other's processes against the limit.
uid_t ProcessLimitUid();

// Root passes every permission check, so what a user meets (EACCES, a
// read-only file or folder) is tried as a plain user: nobody, when the
// tests run as root; as they are otherwise.
bool RunningAsRoot();
// Hands `path` and what it holds to the plain user, so that it can work
// there (nothing when the tests do not run as root).
void GiveToPlainUser(const std::string& path);
// Runs `body` in a child process that is the plain user; its result
// (0 to 255), or -1 when the child could not become that user or did not
// end normally.
int AsPlainUser(const std::function<int()>& body);

// Polls `done` until it holds; false when `seconds` pass first. For what a
// test waits for (a file, a line, a process state), with a generous bound
// in place of a fixed sleep.
bool WaitUntil(const std::function<bool()>& done, int seconds = 30);
// Whether a child of `parent` runs the program `name` (its /proc comm, as
// after an exec), for waiting until a started program is under way.
bool ChildRuns(pid_t parent, const std::string& name);

RunResult RunProgram(const std::string& folder, const std::vector<std::string>& argv,
                     const RunOptions& options = {});

// A program on a pseudo-terminal that the test talks to while it runs:
// StartOnTerminal, then ReadUntil what it shows, keys written to Terminal
// or signals sent to Child, then FinishOnTerminal. RunProgram with
// Terminal set is the same run without the talk.
struct TerminalRun {
  pid_t Child = -1;
  int Terminal = -1;            // the terminal's controlling side
  struct termios Initial = {};  // the terminal's modes before the program ran
  std::string Out;              // everything the program wrote so far
  int Status = -1;              // as RunResult's, once finished
  bool TimedOut = false;
  TerminalRun() = default;
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;
  ~TerminalRun();
};

// Starts `argv` in `folder` on a terminal of options.Columns x options.Rows
// (Input, CloseInput, OutputFile, CaptureErrors and WhileRunning do not
// apply).
void StartOnTerminal(TerminalRun* run, const std::string& folder, const std::vector<std::string>& argv,
                     const RunOptions& options = {});
// Reads what the program writes until `until` appears in Out from `from`
// on; false when `seconds` pass first or the program closes the terminal
// before.
bool ReadUntil(TerminalRun* run, const std::string& until, int seconds = 20, size_t from = 0);
// Reads until the program closes the terminal (killed when `seconds` pass
// first, TimedOut then set) and collects its status.
void FinishOnTerminal(TerminalRun* run, int seconds = 20);

#endif

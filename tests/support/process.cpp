#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "tests/support/files.h"

namespace {

uid_t PlainUid = 65534;
gid_t PlainGid = 65534;

void FindPlainUser() {
  if (const passwd* nobody = getpwnam("nobody")) {
    PlainUid = nobody->pw_uid;
    PlainGid = nobody->pw_gid;
  }
}

// In a child: drops root for the plain user, for good.
bool BecomePlainUser() {
  if (geteuid() != 0) return true;
  FindPlainUser();
  return setgroups(0, nullptr) == 0 && setgid(PlainGid) == 0 && setuid(PlainUid) == 0 && setuid(0) != 0;
}

[[noreturn]] void ChildExec(const std::string& folder, const std::vector<std::string>& argv,
                            const RunOptions& options) {
  if (chdir(folder.c_str()) != 0) _exit(126);
  if (options.PlainUser && !BecomePlainUser()) _exit(125);
  if (options.ProcessLimit >= 0) {
    struct rlimit limit = {static_cast<rlim_t>(options.ProcessLimit), static_cast<rlim_t>(options.ProcessLimit)};
    if (setrlimit(RLIMIT_NPROC, &limit) != 0 || setgroups(0, nullptr) != 0 || setgid(ProcessLimitUid()) != 0 ||
        setuid(ProcessLimitUid()) != 0)
      _exit(125);
  }
  if (options.FileSizeLimit >= 0) {
    // The default action, as in a shell: the program must keep the signal
    // from ending it.
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit limit = {static_cast<rlim_t>(options.FileSizeLimit),
                           static_cast<rlim_t>(options.FileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The test program may ignore SIGPIPE; a shell would start the program
  // with the default.
  signal(SIGPIPE, SIG_DFL);
  for (int ignored : options.Ignored) signal(ignored, SIG_IGN);
  for (const std::string& entry : options.Environment) putenv(strdup(entry.c_str()));
  for (const std::string& name : options.Unset) unsetenv(name.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Reads `fd` until it closes or the deadline passes; feeds `input` to
// `inputFd` (closing it afterwards) when that is not -1.
void Collect(int fd, int inputFd, const std::string& input, pid_t child, RunResult* result, int deadline) {
  double end = Now() + deadline;
  size_t fed = 0;
  if (inputFd >= 0 && input.empty()) {
    close(inputFd);
    inputFd = -1;
  }
  for (;;) {
    double left = end - Now();
    if (left <= 0) {
      result->TimedOut = true;
      kill(child, SIGKILL);
      break;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {inputFd, POLLOUT, 0}};
    int n = poll(fds, inputFd >= 0 ? 2 : 1, static_cast<int>(left * 1000) + 1);
    if (n < 0) continue;
    if (inputFd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = write(inputFd, input.data() + fed, input.size() - fed);
      if (w > 0) fed += static_cast<size_t>(w);
      if (w <= 0 || fed == input.size()) {
        close(inputFd);
        inputFd = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      ssize_t r = read(fd, buffer, sizeof buffer);
      if (r <= 0) break;  // closed (a terminal reports EIO when the child is gone)
      result->Out.append(buffer, static_cast<size_t>(r));
    }
  }
  if (inputFd >= 0) close(inputFd);
  close(fd);
}

// Waits for `child`: its exit status, or 128 + the signal that ended it.
int Wait(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, int seconds) {
  double end = Now() + seconds;
  for (;;) {
    if (done()) return true;
    if (Now() > end) return false;
    usleep(10000);
  }
}

bool ChildRuns(pid_t parent, const std::string& name) {
  std::string p = std::to_string(parent);
  std::istringstream children(ReadFileText("/proc/" + p + "/task/" + p + "/children"));
  for (pid_t child; children >> child;) {
    std::string comm = ReadFileText("/proc/" + std::to_string(child) + "/comm");
    if (comm == name + "\n") return true;
  }
  return false;
}

bool RunningAsRoot() { return geteuid() == 0; }

void GiveToPlainUser(const std::string& path) {
  if (!RunningAsRoot()) return;
  FindPlainUser();
  if (lchown(path.c_str(), PlainUid, PlainGid) != 0) throw std::runtime_error("chown failed: " + path);
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return;
  for (const std::string& name : FolderEntries(path)) GiveToPlainUser(path + "/" + name);
}

int AsPlainUser(const std::function<int()>& body) {
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) _exit(BecomePlainUser() ? body() & 255 : 125);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) != 125 ? WEXITSTATUS(status) : -1;
}

// Of the test process as it starts, so that its children take the same;
// 60000-64999 are ids no Debian system gives a user of its own.
const uid_t ProcessLimitUser = static_cast<uid_t>(60000 + getpid() % 5000);
uid_t ProcessLimitUid() { return ProcessLimitUser; }

RunResult RunProgram(const std::string& folder, const std::vector<std::string>& argv,
                     const RunOptions& options) {
  RunResult result;
  if (options.Terminal) {
    TerminalRun run;
    StartOnTerminal(&run, folder, argv, options);
    FinishOnTerminal(&run, options.DeadlineSeconds);
    result.Status = run.Status;
    result.TimedOut = run.TimedOut;
    result.Out = run.Out;
    return result;
  }
  // Standard error goes to a file without a name, read once the program
  // has ended, so that it never blocks on a full pipe.
  int errors = -1;
  if (options.CaptureErrors) {
    const char* root = getenv("TMPDIR");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/errors-XXXXXX";
    errors = mkstemp(pattern.data());
    if (errors < 0) throw std::runtime_error("mkstemp failed");
    unlink(pattern.c_str());
  }
  pid_t child;
  {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) throw std::runtime_error("pipe failed");
    child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
      if (options.WhileRunning) setpgid(0, 0);
      dup2(out[1], 1);
      if (errors >= 0) {
        dup2(errors, 2);
        close(errors);
      }
      if (!options.OutputFile.empty()) {
        int file = open(options.OutputFile.c_str(), O_WRONLY);
        dup2(file, 1);
      }
      if (options.ClosedOutput) {
        int closed[2];
        if (pipe(closed) != 0) _exit(126);
        close(closed[0]);
        dup2(closed[1], 1);
        close(closed[1]);
      }
      if (options.CloseOutput) close(1);
      if (options.CloseInput) {
        close(0);
      } else if (options.NoInput) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
      } else {
        dup2(in[0], 0);
      }
      close(out[0]);
      close(out[1]);
      close(in[0]);
      close(in[1]);
      ChildExec(folder, argv, options);
    }
    close(out[1]);
    close(in[0]);
    signal(SIGPIPE, SIG_IGN);
    bool noInput = options.NoInput || options.CloseInput;
    // A deadline then ends the whole group.
    pid_t target = child;
    if (options.WhileRunning) {
      setpgid(child, child);
      options.WhileRunning(child);
      target = -child;
    }
    Collect(out[0], noInput ? -1 : in[1], options.Input, target, &result, options.DeadlineSeconds);
    if (noInput) close(in[1]);
  }
  result.Status = Wait(child);
  if (errors >= 0) {
    // The program and whatever it started have closed the file: read it
    // from the start.
    lseek(errors, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = read(errors, buffer, sizeof buffer)) > 0;)
      result.Err.append(buffer, static_cast<size_t>(n));
    close(errors);
  }
  return result;
}

TerminalRun::~TerminalRun() {
  if (Terminal >= 0) close(Terminal);
  if (Child > 0 && Status < 0 && !TimedOut) {
    kill(Child, SIGKILL);
    Wait(Child);
  }
}

void StartOnTerminal(TerminalRun* run, const std::string& folder, const std::vector<std::string>& argv,
                     const RunOptions& options) {
  struct winsize size = {};
  size.ws_col = static_cast<unsigned short>(options.Columns);
  size.ws_row = static_cast<unsigned short>(options.Rows);
  size.ws_xpixel = static_cast<unsigned short>(options.PixelsAcross);
  size.ws_ypixel = static_cast<unsigned short>(options.PixelsDown);
  int other = -1;
  if (openpty(&run->Terminal, &other, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  if (tcgetattr(run->Terminal, &run->Initial) != 0) throw std::runtime_error("tcgetattr failed");
  run->Child = fork();
  if (run->Child < 0) throw std::runtime_error("fork failed");
  if (run->Child == 0) {
    close(run->Terminal);
    if (login_tty(other) != 0) _exit(125);
    if (options.NoInput) {
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      close(null);
    }
    ChildExec(folder, argv, options);
  }
  close(other);
}

bool ReadUntil(TerminalRun* run, const std::string& until, int seconds, size_t from) {
  double end = Now() + seconds;
  while (until.empty() || run->Out.find(until, from) == std::string::npos) {
    double left = end - Now();
    if (left <= 0) return false;
    pollfd p = {run->Terminal, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char piece[65536];
    ssize_t n = read(run->Terminal, piece, sizeof piece);
    if (n <= 0) return until.empty();  // EIO: every holder of the terminal has gone
    run->Out.append(piece, static_cast<size_t>(n));
  }
  return true;
}

void FinishOnTerminal(TerminalRun* run, int seconds) {
  if (!ReadUntil(run, "", seconds)) {
    run->TimedOut = true;
    kill(run->Child, SIGKILL);
  }
  run->Status = Wait(run->Child);
}

#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void ChildExec(const std::string& folder, const std::vector<std::string>& argv,
                            const RunOptions& options) {
  if (chdir(folder.c_str()) != 0) _exit(126);
  if (options.FileSizeLimit >= 0) {
    // The default action, as in a shell: the program must keep the signal
    // from ending it.
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit limit = {static_cast<rlim_t>(options.FileSizeLimit), static_cast<rlim_t>(options.FileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  for (const std::string& entry : options.Environment) putenv(strdup(entry.c_str()));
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

}  // namespace

RunResult RunProgram(const std::string& folder, const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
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
  if (options.Terminal) {
    int master;
    struct winsize size = {25, 80, 0, 0};
    child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) throw std::runtime_error("forkpty failed");
    if (child == 0) {
      if (options.NoInput) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
      }
      ChildExec(folder, argv, options);
    }
    Collect(master, -1, "", child, &result, options.DeadlineSeconds);
  } else {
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
  int status = 0;
  waitpid(child, &status, 0);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (errors >= 0) {
    // The program and whatever it started have closed the file: read it
    // from the start.
    lseek(errors, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = read(errors, buffer, sizeof buffer)) > 0;) result.Err.append(buffer, static_cast<size_t>(n));
    close(errors);
  }
  return result;
}

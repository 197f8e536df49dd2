#include "tests/launcher/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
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
      result->Output.append(buffer, static_cast<size_t>(r));
    }
  }
  if (inputFd >= 0) close(inputFd);
  close(fd);
}

}  // namespace

RunResult RunProgram(const std::string& folder, const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult result;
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
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

namespace {

std::vector<std::string> MadeFolders;

// The folders go when the test program ends, unless KEEP_TEST_FOLDERS is
// set to look into them.
void RemoveMadeFolders() {
  const char* keep = getenv("KEEP_TEST_FOLDERS");
  if (keep != nullptr && *keep != 0) return;
  for (const std::string& folder : MadeFolders) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
}

}  // namespace

std::string MakeFolder() {
  const char* root = getenv("TMPDIR");
  std::string pattern = std::string(root && *root ? root : "/tmp") + "/launcher-test-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  if (MadeFolders.empty()) std::atexit(RemoveMadeFolders);
  MadeFolders.push_back(name.data());
  return name.data();
}

std::set<std::string> FolderEntries(const std::string& folder) {
  std::set<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(dir);
  return names;
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes, int mode) {
  unlink(path.c_str());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  out.close();
  chmod(path.c_str(), static_cast<mode_t>(mode));
}

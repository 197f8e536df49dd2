// The lean run-time (runtime/linux/) through a program built on it alone:
// the canary comes from the kernel's random bytes, the image relocates
// itself and then makes the relocated constants read-only, the environment
// is found, and a smashed stack ends the program by SIGABRT.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Ending {
  int Status = -1;  // exit status, or -1
  int Signal = 0;   // the signal that ended it, or 0
  std::string Output;
};

Ending RunProbe(const std::string& argument, const std::string& environment = "",
                const std::string& second = "") {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string path = LEAN_PROBE;
  std::vector<char*> argv = {path.data()};
  std::string copy = argument;
  if (!copy.empty()) argv.push_back(copy.data());
  std::string more = second;
  if (!more.empty()) argv.push_back(more.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  std::string entry = environment;
  if (!entry.empty()) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t child;
  EXPECT_EQ(posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  Ending ending;
  char buffer[256];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) ending.Output.append(buffer, n);
  close(pipeEnds[0]);
  int status;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status)) ending.Status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.Signal = WTERMSIG(status);
  return ending;
}

TEST(LeanRuntime, TheCanaryIsRandomWithAZeroLowByte) {
  Ending first = RunProbe("");
  Ending second = RunProbe("");
  ASSERT_EQ(first.Status, 0);
  ASSERT_EQ(second.Status, 0);
  std::string a = first.Output.substr(0, 16), b = second.Output.substr(0, 16);
  EXPECT_NE(a, b);
  EXPECT_NE(a, "0000000000000000");
  EXPECT_EQ(a.substr(14), "00");
  EXPECT_EQ(b.substr(14), "00");
}

TEST(LeanRuntime, RelocatesItselfAndFindsTheEnvironment) {
  EXPECT_EQ(RunProbe("", "PROBE=found").Output.substr(17), "relocated words found\n");
  EXPECT_EQ(RunProbe("", "PROBEX=no").Output.substr(17), "relocated words (none)\n");
}

TEST(LeanRuntime, ASmashedStackEndsTheProgramBySigabrt) {
  Ending ending = RunProbe("smash");
  EXPECT_EQ(ending.Signal, SIGABRT);
}

TEST(LeanRuntime, RelocatedConstantsAreReadOnly) {
  Ending ending = RunProbe("write");
  EXPECT_EQ(ending.Signal, SIGSEGV);
}

// A timed wait really waits: poll on nothing for 200 ms takes 200 ms at
// least, and then says that nothing came. A lower bound, not a speed.
TEST(LeanRuntime, APollOf200MillisecondsWaitsThatLong) {
  auto start = std::chrono::steady_clock::now();
  Ending ending = RunProbe("wait");
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(ending.Status, 0);
  EXPECT_EQ(ending.Output, "0\n");
  EXPECT_GE(took.count(), 200);
}

// The run-time's calls leave what they must: the values a call must keep
// (in registers and on the stack), their results and errno, and their
// later arguments (prctl's name, fstatat's flags in the fourth).
TEST(LeanRuntime, CallsKeepValuesAndTakeEveryArgument) {
  char folder[] = "/tmp/probe-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string link = std::string(folder) + "/link";
  ASSERT_EQ(symlink("/", link.c_str()), 0);
  Ending ending = RunProbe("calls", "", link);
  unlink(link.c_str());
  rmdir(folder);
  EXPECT_EQ(ending.Status, 0);
  EXPECT_EQ(ending.Output, "kept poll 0 lseek -1 9 close -1 9 prctl 00 probed link pid\n");
}

}  // namespace

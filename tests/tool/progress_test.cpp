// The progress line of pack and extract -O on long work: on standard error
// when it is a terminal, never when it is not, and never when the member
// itself goes to the terminal. The work is made long by stopping the tool
// for a second once it is under way.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "tests/tool/support.h"

namespace {

// Runs the shell command `command` in `folder` on a terminal; once
// `underWay` holds, the tool (which the shell became) is stopped for a
// second and let go on. Returns what the terminal showed.
std::string RunPaused(const std::string& folder, const std::string& command, const std::function<bool(TerminalRun&)>& underWay,
                      int* status) {
  TerminalRun run;
  StartOnTerminal(&run, folder, {"/bin/sh", "-c", "exec " + command});
  bool seen = false;
  for (int i = 0; i < 20000 && !seen; i++) {
    seen = underWay(run);
    if (!seen) usleep(500);
  }
  EXPECT_TRUE(seen) << run.Out;
  kill(run.Child, SIGSTOP);
  sleep(1);
  kill(run.Child, SIGCONT);
  FinishOnTerminal(&run, 120);
  *status = run.Status;
  return run.Out;
}

// Whether pack's temporary output in `folder` holds bytes: its progress has
// begun.
bool Packing(const std::string& folder) {
  for (const std::string& name : FolderEntries(folder)) {
    struct stat status;
    if (name.rfind(".ferrolith-", 0) == 0 && stat((folder + "/" + name).c_str(), &status) == 0 && status.st_size > 0)
      return true;
  }
  return false;
}

class LongPack : public testing::Test {
 protected:
  void SetUp() override {
    // A member of 256 MiB without blocks of its own.
    int fd = open((Dir / "BIG.DAT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 256 << 20), 0);
    close(fd);
    ASSERT_EQ(mkdir((Dir / "out").c_str(), 0755), 0);
  }
  std::string Pack(const std::string& errors) {
    return std::string(FERROLITH_PATH) + " pack --partial -o out/tolvreen.exe BIG.DAT" + errors;
  }
  TempDir Dir;
};

TEST_F(LongPack, ShowsProgressOnATerminal) {
  int status;
  std::string shown = RunPaused(Dir.Path(), Pack(""), [&](TerminalRun&) { return Packing(Dir / "out"); }, &status);
  EXPECT_EQ(status, 0) << shown;
  size_t line = shown.find("\rferrolith: packing out/tolvreen.exe: ");
  ASSERT_NE(line, std::string::npos) << shown;
  EXPECT_NE(shown.find(" MiB (", line), std::string::npos) << shown;
  // Cleared before the closing line.
  EXPECT_NE(shown.find("\r\x1b[Kout/tolvreen.exe: "), std::string::npos) << shown;
}

TEST_F(LongPack, ShowsNoneWhenStandardErrorIsAFile) {
  int status;
  std::string shown =
      RunPaused(Dir.Path(), Pack(" 2>errors"), [&](TerminalRun&) { return Packing(Dir / "out"); }, &status);
  EXPECT_EQ(status, 0) << shown;
  EXPECT_EQ(shown.find('\r' + std::string("ferrolith")), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\x1b[K"), std::string::npos) << shown;
  // The file has pack's notes, and no progress.
  std::string errors = ReadFileText(Dir / "errors");
  EXPECT_EQ(errors.find('\r'), std::string::npos) << errors;
  EXPECT_EQ(errors.find("packing"), std::string::npos) << errors;
}

// extract -O writes the member to the terminal itself, which a progress
// line would run into.
TEST(LongExtract, ShowsNoneWhenTheMemberGoesToTheTerminal) {
  TempDir dir;
  WriteFile(dir / "issue.exe", BuildLauncherFile(DefaultDataFileBase, {{"BIG", "DAT", Bytes(4 << 20, 'x')}}));
  int status;
  std::string shown = RunPaused(dir.Path(), std::string(FERROLITH_PATH) + " extract -O issue.exe BIG.DAT",
                                [](TerminalRun& run) { return ReadUntil(&run, "xxxx", 1); }, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(shown.find("ferrolith"), std::string::npos) << shown.substr(0, 200);
  EXPECT_EQ(shown.find("\x1b[K"), std::string::npos);
  EXPECT_GE(shown.size(), size_t{4} << 20);
}

}  // namespace

// What pack and extract leave behind: pack -o never replaces anything but
// a regular file (or, with --force, a link itself), and a signal during a
// pack or an extraction removes the temporary file before the tool ends by
// that signal.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "tests/tool/support.h"

namespace {

struct OutputKind {
  const char* Label;
  // Makes the node at `path`; false when this machine does not allow it.
  std::function<bool(const std::string& path, const TempDir& dir)> Make;
  mode_t Type;
  std::string Refusal;  // after "ferrolith: OUT: "
  bool ForceReplaces;   // --force replaces it (the link itself)
};

bool MakeSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
  std::strcpy(address.sun_path, path.c_str());
  bool made = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return made;
}

const OutputKind OutputKinds[] = {
    {"Fifo", [](const std::string& p, const TempDir&) { return mkfifo(p.c_str(), 0600) == 0; }, S_IFIFO,
     "is a FIFO; pack writes only a regular file", false},
    {"Socket", [](const std::string& p, const TempDir&) { return MakeSocket(p); }, S_IFSOCK,
     "is a socket; pack writes only a regular file", false},
    {"Directory", [](const std::string& p, const TempDir&) { return mkdir(p.c_str(), 0755) == 0; }, S_IFDIR,
     "is a directory; pack writes only a regular file", false},
    // The null device's numbers; making one needs privilege.
    {"CharacterDevice",
     [](const std::string& p, const TempDir&) {
       return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
     },
     S_IFCHR, "is a character device; pack writes only a regular file", false},
    {"SymbolicLink",
     [](const std::string& p, const TempDir& dir) {
       return symlink((dir / "target").c_str(), p.c_str()) == 0;
     },
     S_IFLNK, "is a symbolic link; --force replaces the link itself", true},
};

void PrintTo(const OutputKind& c, std::ostream* out) { *out << c.Label; }

class PackOutput : public testing::TestWithParam<OutputKind> {};

TEST_P(PackOutput, NeverReplacesAnythingButARegularFile) {
  const OutputKind& c = GetParam();
  TempDir dir;
  WriteFile(dir / "image", Bytes(10, 'L'));
  ASSERT_EQ(mkdir((dir / "in").c_str(), 0755), 0);
  WriteFile(dir / "in/A.TXT", TextBytes("a"));
  WriteFile(dir / "target", TextBytes("keep me"));
  std::string out = dir / "tolvreen.exe";
  if (!c.Make(out, dir)) GTEST_SKIP() << "cannot make a " << c.Label << " here";
  std::vector<std::string> pack = {"pack",   "-q",   "-o",        out,           "--launcher", dir / "image",
                                   "--base", "4096", "--partial", dir / "in/A.TXT"};
  RunResult run = RunTool(pack);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "ferrolith: " + out + ": " + c.Refusal + "\n");

  pack.push_back("--force");
  RunResult forced = RunTool(pack);
  struct stat status;
  ASSERT_EQ(lstat(out.c_str(), &status), 0);
  if (c.ForceReplaces) {
    EXPECT_EQ(forced.Status, 0) << forced.Err;
    EXPECT_TRUE(S_ISREG(status.st_mode));
  } else {
    EXPECT_EQ(forced.Status, 1);
    EXPECT_EQ(forced.Err, "ferrolith: " + out + ": " + c.Refusal + "\n");
    EXPECT_EQ(status.st_mode & S_IFMT, c.Type);
  }
  EXPECT_EQ(ReadFile(dir / "target"), TextBytes("keep me"));
  EXPECT_EQ(DirectoryNames(dir.Path()), (std::vector<std::string>{"image", "in", "target", "tolvreen.exe"}));
}

INSTANTIATE_TEST_SUITE_P(Table, PackOutput, testing::ValuesIn(OutputKinds),
                         [](const testing::TestParamInfo<OutputKind>& param) { return param.param.Label; });

// A regular file at OUT is replaced, as by any tool that writes a file.
TEST(PackOutputFile, ReplacesARegularFile) {
  TempDir dir;
  WriteFile(dir / "image", Bytes(10, 'L'));
  ASSERT_EQ(mkdir((dir / "in").c_str(), 0755), 0);
  WriteFile(dir / "in/A.TXT", TextBytes("a"));
  WriteFile(dir / "tolvreen.exe", TextBytes("old"));
  RunResult run = RunTool({"pack", "-q", "-o", dir / "tolvreen.exe", "--launcher", dir / "image", "--base",
                           "4096", "--partial", dir / "in/A.TXT"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFile(dir / "tolvreen.exe").size(), 4096u + 2437u + 1u);
}

// A member that holds more than its size said when it was opened (a file of
// /proc: its size is 0, its reading gives bytes) is refused, and no output
// or temporary file is left.
TEST(PackOutputFile, RefusesAMemberThatChangesWhileItIsPacked) {
  TempDir dir;
  WriteFile(dir / "image", Bytes(10, 'L'));
  RunResult run = RunTool({"pack", "-q", "-o", dir / "tolvreen.exe", "--launcher", dir / "image", "--base",
                           "4096", "--partial", "/proc/self/status"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "ferrolith: /proc/self/status: changed while it was packed\n");
  EXPECT_EQ(DirectoryNames(dir.Path()), (std::vector<std::string>{"image"}));
}

// Large enough that the copy is still running when the signal comes.
constexpr off_t BigMember = 128 << 20;

bool HasTemporaryFile(const std::string& folder) {
  for (const std::string& name : DirectoryNames(folder)) {
    if (name.rfind(".ferrolith-", 0) == 0) return true;
  }
  return false;
}

struct Interruption {
  const char* Label;
  bool Extract;  // false: pack
  int Signal;
  bool Ignored = false;  // ignored as the tool starts (nohup): the work goes on to its end
};

const Interruption Interruptions[] = {
    {"PackSigint", false, SIGINT},   {"PackSigterm", false, SIGTERM},   {"PackSighup", false, SIGHUP},
    {"PackSigquit", false, SIGQUIT}, {"ExtractSigint", true, SIGINT}, {"ExtractSigterm", true, SIGTERM},
    {"ExtractSighup", true, SIGHUP}, {"ExtractSigquit", true, SIGQUIT},
    {"PackSighupUnderNohup", false, SIGHUP, true}, {"ExtractSighupUnderNohup", true, SIGHUP, true},
};

void PrintTo(const Interruption& c, std::ostream* out) { *out << c.Label; }

class Interrupted : public testing::TestWithParam<Interruption> {};

TEST_P(Interrupted, RemovesItsTemporaryFileAndEndsByTheSignal) {
  const Interruption& c = GetParam();
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  WriteFile(dir / "image", Bytes(10, 'L'));
  // A sparse member costs no disk until it is copied.
  int fd = open((dir / "BIG.BIN").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, BigMember), 0);
  close(fd);
  std::vector<std::string> pack = {"pack",   "-q",   "-o",        dir / "out/tolvreen.exe", "--launcher",
                                   dir / "image", "--base", "4096", "--partial", dir / "BIG.BIN"};
  std::vector<std::string> args = pack;
  std::string folder = dir / "out";
  if (c.Extract) {
    ASSERT_EQ(RunTool(pack).Status, 0);
    ASSERT_EQ(rename((dir / "out/tolvreen.exe").c_str(), (dir / "issue.exe").c_str()), 0);
    args = {"extract", dir / "issue.exe", "-C", dir / "out"};
  }
  std::vector<std::string> argv = {FERROLITH_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  bool seen = false;
  int sent = -1;
  RunOptions options{.NoInput = true, .CaptureErrors = true, .DeadlineSeconds = 60};
  if (c.Ignored) options.Ignored = {c.Signal};
  // Waits until the temporary file is there, then interrupts the copy.
  options.WhileRunning = [&](pid_t pid) {
    auto start = std::chrono::steady_clock::now();
    while (!seen && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
      seen = HasTemporaryFile(folder);
      if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    sent = kill(pid, c.Signal);
  };
  RunResult run = RunProgram(".", argv, options);
  ASSERT_EQ(sent, 0);
  ASSERT_TRUE(seen) << "the copy ended before it could be interrupted";
  if (c.Ignored) {
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(DirectoryNames(folder), std::vector<std::string>{c.Extract ? "BIG.BIN" : "tolvreen.exe"});
    return;
  }
  // SIGQUIT's default action may dump core; the status is the signal's
  // either way.
  EXPECT_EQ(run.Status & 127, c.Signal) << run.Err;
  EXPECT_EQ(DirectoryNames(folder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, Interrupted, testing::ValuesIn(Interruptions),
                         [](const testing::TestParamInfo<Interruption>& param) { return param.param.Label; });

}  // namespace

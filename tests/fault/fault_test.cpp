// Faults the real launcher meets outside the program: a full disk, links
// planted under member names, Ctrl-C, Ctrl-\ and requests to end while a
// carried program runs, the launcher killed outright, a launcher file cut
// short, and standard input that is closed or at its end.
// Each test packs a launcher file with ferrolith, runs the POSIX launcher in
// a temporary directory and looks at its output, its exit status and the
// directory afterwards.
#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/base.h"
#include "memberstore/datafile.h"
#include "tests/support/datafile.h"
#include "tests/support/failure.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/show.h"

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A carried program: a script that appends its name to the file named by
// FAULT_LOG, then does `tail` (nothing by default).
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Program(const std::string& name, const std::string& tail = "") {
  return "#!/bin/sh\necho " + name + " >> \"$FAULT_LOG\"\n" + tail;
}

// The members of the show, small, as the black-box tests have them:
// the programs log that they ran, the others are 1030 bytes each, across
// the 1024-byte transfer piece.
std::vector<TestMember> ShowMembers() {
  return SmallShowMembers([](const std::string& file) { return Program(Lower(file)); }, 1030);
}

// The bytes of a member as text.
std::string Content(const std::vector<TestMember>& members, const std::string& file) {
  std::vector<uint8_t> bytes = MemberBytes(members, file);
  return std::string(bytes.begin(), bytes.end());
}

// A fresh folder holding the launcher's working directory, a place for
// files outside it, and the log of the carried programs.
class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Root = MakeFolder();
    Work = Root + "/work";
    Outside = Root + "/outside";
    Staging = Root + "/staging";
    Log = Root + "/log";
    for (const std::string& folder : {Work, Outside, Staging}) fs::create_directory(folder);
  }

  void TearDown() override { fs::remove_all(Root); }

  // Packs `members` behind the real launcher image with ferrolith and
  // returns the launcher file's bytes.
  std::string Pack(const std::vector<TestMember>& members) {
    // Packed into a folder of its own, as pack asks.
    std::string packed = Root + "/packed";
    fs::create_directory(packed);
    std::vector<std::string> argv = {FERROLITH_PATH,
                                     "pack",
                                     "-q",
                                     "-o",
                                     packed + "/tolvreen.exe",
                                     "--launcher",
                                     LAUNCHER_IMAGE,
                                     "--base",
                                     std::to_string(ImageDataFileBase)};
    for (const TestMember& m : members) {
      std::string path = Staging + "/" + m.Name + "." + m.Ext;
      WriteFile(path, m.Bytes, 0755);
      argv.push_back(path);
    }
    RunResult run = RunProgram(Staging, argv, {.NoInput = true});
    if (run.Status != 0) throw std::runtime_error("pack failed: " + run.Out);
    return ReadFileText(packed + "/tolvreen.exe");
  }

  void Install(const std::string& launcherFile) { WriteFile(Work + "/tolvreen.exe", launcherFile, 0755); }

  RunResult Launch(RunOptions options, const std::vector<std::string>& arguments = {}) {
    options.Environment.push_back("FAULT_LOG=" + Log);
    std::vector<std::string> argv = {Work + "/tolvreen.exe"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunProgram(Work, argv, options);
  }

  std::string Ran() { return ReadFileText(Log); }

  std::string Root, Work, Outside, Staging, Log;
};

// The place of the failure line for `error` that ends `output`, or "".
std::string FailurePlace(const std::string& output, int error) {
  FailureLine line = ParseFailure(output);
  return line.Found && line.Error == error ? line.Place : "";
}

// What a directory entry is: a link and its target, or a file's bytes and
// permissions.
struct EntryState {
  bool Link;
  std::string Target;
  std::string Content;
  fs::perms Perms;
  bool operator==(const EntryState& o) const {
    return Link == o.Link && Target == o.Target && Content == o.Content && Perms == o.Perms;
  }
};

std::map<std::string, EntryState> Snapshot(const std::string& folder) {
  std::map<std::string, EntryState> state;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    EntryState s;
    s.Link = e.is_symlink();
    s.Target = s.Link ? fs::read_symlink(e.path()).string() : "";
    s.Content = s.Link ? "" : ReadFileText(e.path());
    s.Perms = fs::symlink_status(e.path()).permissions();
    state[e.path().filename()] = s;
  }
  return state;
}

TEST_F(FaultTest, FileSizeLimitStopsWith101AndChangesNothingElse) {
  std::vector<TestMember> members = ShowMembers();
  const long limit = 3000;
  for (TestMember& m : members) {
    if (m.Name == "CHICK") m.Bytes = Pattern(5000, 9);
  }
  Install(Pack(members));
  // Files of the user's, two of them under the names of members that come
  // after the one that fails.
  WriteFile(Work + "/notes.txt", "mine\n");
  WriteFile(Work + "/l3.lbm", "an older picture\n");
  WriteFile(Work + "/TEXT.PAS", "an older note\n");
  std::map<std::string, EntryState> before = Snapshot(Work);

  RunResult run = Launch({.NoInput = true, .FileSizeLimit = limit});

  ASSERT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Status, 101);
  EXPECT_NE(FailurePlace(run.Out, 101), "") << run.Out;
  EXPECT_EQ(Ran(), "");

  std::map<std::string, EntryState> after = Snapshot(Work);
  // The members requested before CHICK.LBM are whole; it holds what fitted.
  for (const char* name :
       {"READER.EXE", "CLEAR.COM", "AMB2.COM", "NORMAL.COM", "THICK.COM", "EIGHT.EXE", "82.EXE"}) {
    ASSERT_EQ(after.count(name), 1u) << name;
    EXPECT_EQ(after[name].Content, Content(members, name)) << name;
    after.erase(name);
  }
  ASSERT_EQ(after.count("CHICK.LBM"), 1u);
  EXPECT_EQ(after["CHICK.LBM"].Content, Content(members, "CHICK.LBM").substr(0, limit));
  after.erase("CHICK.LBM");
  EXPECT_TRUE(after == before) << "a file the launcher did not write was changed";
}

struct PlantedLink {
  const char* Name;  // the entry planted in the working directory
  bool Hard;         // a second name of the victim's data rather than a symbolic link
  bool Dangling;     // a symbolic link to a file that does not exist
};

const PlantedLink PlantedLinks[] = {
    {"TEXT.PAS", false, false},   // removed after the show
    {"chick.lbm", false, false},  // another case: another file, which stays as it is
    {"R7.BIN", false, true},      // the link's target must not come into being
    {"CLEAR.COM", true, false},   // a hard link: the victim's data are shared
};

void PrintTo(const PlantedLink& planted, std::ostream* out) { *out << planted.Name; }

class PlantedLinkTest : public FaultTest, public ::testing::WithParamInterface<PlantedLink> {};

TEST_P(PlantedLinkTest, LeavesTheTargetAlone) {
  const PlantedLink& planted = GetParam();
  std::vector<TestMember> members = ShowMembers();
  Install(Pack(members));
  std::string victim = Outside + "/victim";
  std::string original = "the user's own file\n";
  if (!planted.Dangling) WriteFile(victim, original);
  if (planted.Hard) {
    fs::create_hard_link(victim, Work + "/" + planted.Name);
  } else {
    fs::create_symlink(victim, Work + "/" + planted.Name);
  }

  RunResult run = Launch({.NoInput = true});

  ASSERT_FALSE(run.TimedOut);
  EXPECT_EQ(run.Status, 0) << run.Out;
  EXPECT_EQ(Ran(), "eight.exe\nreader.exe\n82.exe\n");
  if (planted.Dangling) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
  } else {
    EXPECT_EQ(ReadFileText(victim), original);
  }
  // The pictures stay as regular files with the members' bytes; nothing
  // else is left.
  std::set<std::string> left = {"tolvreen.exe", "CHICK.LBM", "L3.LBM"};
  if (std::string(planted.Name) == "chick.lbm") {
    left.insert(planted.Name);
    EXPECT_TRUE(fs::is_symlink(Work + "/chick.lbm"));
  }
  EXPECT_EQ(FolderEntries(Work), left);
  EXPECT_FALSE(fs::is_symlink(Work + "/CHICK.LBM"));
  EXPECT_EQ(ReadFileText(Work + "/CHICK.LBM"), Content(members, "CHICK.LBM"));
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedLinkTest, ::testing::ValuesIn(PlantedLinks),
                         [](const ::testing::TestParamInfo<PlantedLink>& test) {
                           std::string name = test.param.Name;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

struct SignalCase {
  const char* Name;
  int Signal;
  bool ToGroup;  // to the whole foreground group, as the terminal sends it
  bool ShowGoesOn;
};

// Ctrl-C and Ctrl-\ reach the program, which ends, and the show goes on. A request to
// end sent to the launcher alone is passed on to the program; once it has
// ended the launcher removes what it wrote, but the pictures, and ends by
// the same signal.
const SignalCase SignalCases[] = {
    {"Interrupt", SIGINT, true, true},
    {"Quit", SIGQUIT, true, true},
    {"Terminate", SIGTERM, false, false},
    {"HangUp", SIGHUP, false, false},
    {"HangUpToTheGroup", SIGHUP, true, false},
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.Name; }

class SignalTest : public FaultTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalTest, WhileAProgramRuns) {
  const SignalCase& c = GetParam();
  std::vector<TestMember> members = ShowMembers();
  for (TestMember& m : members) {
    if (m.Name == "EIGHT") m.Bytes = TextBytes(Program("eight.exe", "exec sleep 60\n"));
  }
  Install(Pack(members));
  // A program that Ctrl-\ ends leaves no core file in the folder.
  struct rlimit noCore = {0, 0};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);

  // Bounds well apart from the program's 60 seconds: a program that was not
  // ended makes the run time out.
  RunOptions options = {.NoInput = true, .DeadlineSeconds = 50};
  options.WhileRunning = [&](pid_t launcher) {
    // The first program is under way once the launcher's child is sleep.
    EXPECT_TRUE(WaitUntil([&] { return ChildRuns(launcher, "sleep"); }, 40)) << "the program never ran";
    kill(c.ToGroup ? -launcher : launcher, c.Signal);
  };
  auto start = std::chrono::steady_clock::now();
  RunResult run = Launch(options);
  auto took = std::chrono::steady_clock::now() - start;

  ASSERT_FALSE(run.TimedOut) << run.Out;
  EXPECT_LT(took, std::chrono::seconds(55)) << "the program went on";
  if (c.ShowGoesOn) {
    EXPECT_EQ(run.Status, 0) << "128 + N: the launcher was ended by signal N\n" << run.Out;
    EXPECT_EQ(Ran(), "eight.exe\nreader.exe\n82.exe\n");
    EXPECT_TRUE(EndsWith(run.Out, Credits)) << run.Out;
  } else {
    EXPECT_EQ(run.Status, 128 + c.Signal) << run.Out;
    EXPECT_EQ(Ran(), "eight.exe\n");
    EXPECT_EQ(run.Out, ".[k3] wait...");
  }
  EXPECT_EQ(FolderEntries(Work), (std::set<std::string>{"tolvreen.exe", "CHICK.LBM", "L3.LBM"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::ValuesIn(SignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& param) { return param.param.Name; });

// A request to end that reaches the program once, however it came: to the
// launcher alone, to its whole process group, or as a hangup of the
// terminal the launcher leads; with the user's processes at their limit,
// so that no witness can be started beside the program; after a hangup
// that the launcher's parent ignores (nohup) came to the group. The
// program's handler gives the signal its default action back and takes
// 0.3 s to save its work; a second copy of the request in that time would
// end it before it saved. It then ends by the signal, and so does the
// launcher, having removed what it wrote; nothing of the launcher runs on,
// so its file can be replaced at once.
enum class Way { Launcher, Group, Hangup };

// The state letter of a process's /proc stat ('T' when stopped).
char ProcessState(pid_t pid) {
  std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

struct StopCase {
  const char* Name;
  int Signal;
  Way How;
  // Room for the launcher and one program (root only; one row, as the
  // limit counts every process of its user).
  bool AtProcessLimit = false;
  int IgnoredFirst = 0;         // ignored as the launcher starts, and sent to the group first
};

const StopCase StopCases[] = {
    {"TerminateTheLauncher", SIGTERM, Way::Launcher},
    {"HangUpTheLauncher", SIGHUP, Way::Launcher},
    {"TerminateTheGroup", SIGTERM, Way::Group},
    {"HangUpTheGroup", SIGHUP, Way::Group},
    {"HangUpItsTerminal", SIGHUP, Way::Hangup},
    {"TerminateTheGroupAtTheProcessLimit", SIGTERM, Way::Group, true},
    {"TerminateTheGroupAfterAnIgnoredHangUp", SIGTERM, Way::Group, false, SIGHUP},
};

// Whether `path` can be opened for writing now: not while a process runs
// it ("Text file busy").
bool OpensForWriting(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.Name; }

class StopTest : public FaultTest, public ::testing::WithParamInterface<StopCase> {
 protected:
  // Waits until `done` holds; false after 30 s.
  static bool Await(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Waits until `path` exists; false after 30 s.
  static bool AwaitFile(const std::string& path) {
    return Await([&] { return fs::exists(path); });
  }

  // Runs the launcher as the leader of a session on a pseudo-terminal of
  // its own, closes the terminal once `ready` exists, and returns the
  // launcher's status as RunProgram does (128 + N for signal N).
  int RunAndHangUp(const std::string& ready) {
    int master;
    pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) return -1;
    if (child == 0) {
      std::string log = "FAULT_LOG=" + Log;
      std::string launcher = Work + "/tolvreen.exe";
      if (chdir(Work.c_str()) != 0 || putenv(log.data()) != 0) _exit(126);
      execl(launcher.c_str(), launcher.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The launcher writes a line to the terminal, far less than it holds.
    bool seen = AwaitFile(ready);
    close(master);
    if (!seen) kill(child, SIGKILL);
    int status;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }
};

TEST_P(StopTest, ReachesTheProgramOnce) {
  const StopCase& c = GetParam();
  if (c.AtProcessLimit && geteuid() != 0) GTEST_SKIP() << "a user of its own needs root";
#ifdef BINFMT_HANDLER
  // The emulator's own threads count against the limit, and it gives the
  // signals ignored as it starts handlers of its own, which the programs
  // then find at their default actions.
  if (c.AtProcessLimit || c.IgnoredFirst != 0) GTEST_SKIP() << "left out under " << BINFMT_HANDLER;
#endif
  std::string ready = Root + "/ready", got = Root + "/got", saved = Root + "/saved", pause = Root + "/pause";
  ASSERT_EQ(mkfifo(pause.c_str(), 0666), 0);
  std::vector<TestMember> members = ShowMembers();
  for (TestMember& m : members) {
    if (m.Name != "EIGHT") continue;
    // bash's builtins alone, so that the program starts no process of its
    // own: its waits are reads of a FIFO that nobody writes.
    m.Bytes = TextBytes("#!/bin/bash\necho eight.exe >> \"$FAULT_LOG\"\nexec 3<> " + pause +
                        "\nstop() { trap - HUP TERM; echo > " + got + "; read -t 0.3 -u 3; echo saved >> " +
                        saved + "; kill -s $1 $$; }\ntrap 'stop HUP' HUP\ntrap 'stop TERM' TERM\necho ready > " +
                        ready + "\nwhile :; do read -t 0.05 -u 3; done\n");
  }
  Install(Pack(members));
  if (c.AtProcessLimit) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(Root)) {
      ASSERT_EQ(lchown(e.path().c_str(), ProcessLimitUid(), ProcessLimitUid()), 0);
    }
    ASSERT_EQ(chown(Root.c_str(), ProcessLimitUid(), ProcessLimitUid()), 0);
  }

  int status;
  if (c.How == Way::Hangup) {
    status = RunAndHangUp(ready);
  } else {
    RunOptions options = {.NoInput = true};
    if (c.AtProcessLimit) options.ProcessLimit = 2;
    if (c.IgnoredFirst != 0) options.Ignored = {c.IgnoredFirst};
    options.WhileRunning = [&](pid_t launcher) {
      if (!AwaitFile(ready)) return;
      if (c.How == Way::Launcher) {
        kill(launcher, c.Signal);
        return;
      }
      // Ignored by all, and by the program as it started ignored.
      if (c.IgnoredFirst != 0) kill(-launcher, c.IgnoredFirst);
      // The launcher, stopped, takes its copy of the request only once the
      // program has begun to save: a second copy passed on from there
      // would come while the program saves, not merge with the first.
      kill(launcher, SIGSTOP);
      while (ProcessState(launcher) != 'T') std::this_thread::sleep_for(std::chrono::milliseconds(1));
      kill(-launcher, c.Signal);
      AwaitFile(got);
      kill(launcher, SIGCONT);
    };
    RunResult run = Launch(options);
    ASSERT_FALSE(run.TimedOut) << run.Out;
    EXPECT_EQ(run.Out, ".[k3] wait...");
    status = run.Status;
  }
  EXPECT_TRUE(OpensForWriting(Work + "/tolvreen.exe")) << strerror(errno);
  EXPECT_EQ(status, 128 + c.Signal) << "128 + N: ended by signal N";
  EXPECT_EQ(ReadFileText(saved), "saved\n") << "the program was stopped before it saved";
  EXPECT_EQ(Ran(), "eight.exe\n");
  EXPECT_EQ(FolderEntries(Work), (std::set<std::string>{"tolvreen.exe", "CHICK.LBM", "L3.LBM"}));
}

INSTANTIATE_TEST_SUITE_P(Stops, StopTest, ::testing::ValuesIn(StopCases),
                         [](const ::testing::TestParamInfo<StopCase>& param) { return param.param.Name; });

// The witness of stop requests runs beside the program; a launcher ended
// outright, by SIGKILL, which it cannot answer, takes the witness with it
// all the same, so that nothing of it stays behind.
TEST_F(FaultTest, ALauncherKilledOutrightTakesItsWitnessWithIt) {
  std::string ready = Root + "/ready", pause = Root + "/pause";
  ASSERT_EQ(mkfifo(pause.c_str(), 0666), 0);
  std::vector<TestMember> members = ShowMembers();
  for (TestMember& m : members) {
    if (m.Name == "EIGHT")
      m.Bytes = TextBytes("#!/bin/bash\nexec 3<> " + pause + "\necho ready > " + ready +
                          "\nwhile :; do read -t 0.05 -u 3; done\n");
  }
  Install(Pack(members));
  pid_t witness = 0;
  bool gone = false;
  RunOptions options = {.NoInput = true};
  options.WhileRunning = [&](pid_t launcher) {
    if (!WaitUntil([&] { return fs::exists(ready); })) return;
    // The launcher's children: the program, and the witness, a copy of the
    // launcher that runs no other program.
    std::string p = std::to_string(launcher);
    std::istringstream children(ReadFileText("/proc/" + p + "/task/" + p + "/children"));
    for (pid_t child; children >> child;) {
      if (ReadFileText("/proc/" + std::to_string(child) + "/comm") == "tolvreen.exe\n") witness = child;
    }
    kill(launcher, SIGKILL);
    // Gone, or ended and not yet collected by whoever took it over.
    gone = witness != 0 && WaitUntil([&] {
             char state = ProcessState(witness);
             return state == 0 || state == 'Z';
           }, 10);
    kill(-launcher, SIGKILL);
  };
  RunResult run = Launch(options);
  EXPECT_NE(witness, 0) << "no witness beside the program";
  EXPECT_TRUE(gone) << "the witness outlived the launcher";
  EXPECT_EQ(run.Status, 128 + SIGKILL);
}

TEST_F(FaultTest, NoRoomForANewEntryStopsWith5) {
  // A file system out of inodes refuses to create a file with ENOSPC; the
  // disk is not full, the directory is: DOS says "access denied".
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  Install(Pack(ShowMembers()));
  std::string mounted = Root + "/tmpfs";
  fs::create_directory(mounted);
  ASSERT_EQ(unshare(CLONE_NEWNS), 0) << "a mount namespace of its own: " << strerror(errno);
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << strerror(errno);
  ASSERT_EQ(mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=4m,nr_inodes=16"), 0) << strerror(errno);
  fs::copy_file(Work + "/tolvreen.exe", mounted + "/tolvreen.exe");
  fs::permissions(mounted + "/tolvreen.exe", fs::perms(0755));
  WriteFile(mounted + "/notes.txt", "mine\n");
  // Every inode taken: the next file cannot be made.
  for (int i = 0;; i++) {
    int fd = open((mounted + "/fill" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      ASSERT_EQ(errno, ENOSPC);
      break;
    }
    close(fd);
  }
  std::map<std::string, EntryState> before = Snapshot(mounted);

  RunResult run = RunProgram(mounted, {mounted + "/tolvreen.exe"}, {.NoInput = true});

  EXPECT_EQ(run.Status, 5);
  FailureLine failure = ParseFailure(run.Out);
  EXPECT_EQ(failure.Error, 5) << run.Out;
  EXPECT_EQ(run.Out, ".[k3] wait..." + FailureText(5, failure.Place));
  EXPECT_TRUE(Snapshot(mounted) == before) << "the folder changed";
  umount2(mounted.c_str(), MNT_DETACH);
}

class CutTest : public FaultTest {
 protected:
  // Cuts the launcher file at every position in [from, to) of the data file
  // and runs each; every run must end at once with error 100. Returns the
  // places the failure lines named.
  std::set<std::string> CutEverywhere(const std::string& whole, int32_t from, int32_t to);
};

std::set<std::string> CutTest::CutEverywhere(const std::string& whole, int32_t from, int32_t to) {
  std::set<std::string> places;
  for (int32_t cut = from; cut < to; cut++) {
    for (const fs::directory_entry& e : fs::directory_iterator(Work)) fs::remove_all(e.path());
    Install(whole.substr(0, static_cast<size_t>(ImageDataFileBase + cut)));
    RunResult run = Launch({.NoInput = true});
    EXPECT_FALSE(run.TimedOut) << "cut at " << cut << " hangs";
    EXPECT_EQ(run.Status, 100) << "cut at " << cut;
    std::string place = FailurePlace(run.Out, 100);
    EXPECT_NE(place, "") << "cut at " << cut << ": " << run.Out;
    places.insert(place);
    if (HasFailure()) break;
  }
  return places;
}

TEST_F(CutTest, InsideTheHeaderStopsWith100) {
  std::string whole = Pack(ShowMembers());
  std::set<std::string> places = CutEverywhere(whole, 0, HeaderSize);
  // Every cut is caught by the same check: the header read.
  EXPECT_EQ(places.size(), 1u);
  EXPECT_EQ(Ran(), "");
}

TEST_F(CutTest, InsideAnyMemberStopsWith100) {
  std::string whole = Pack(ShowMembers());
  std::string headerPlace = *CutEverywhere(whole, 0, 1).begin();
  const uint8_t* header = reinterpret_cast<const uint8_t*>(whole.data()) + ImageDataFileBase;
  int32_t count = GetLe16(header + MemberCountField);
  ASSERT_EQ(count, 11);
  std::set<std::string> places;
  for (int32_t i = 1; i <= count; i++) {
    MemberEntry entry = DecodeEntry(header, i);
    std::set<std::string> found = CutEverywhere(whole, entry.Offset, entry.Offset + entry.Size);
    places.insert(found.begin(), found.end());
    if (HasFailure()) break;
  }
  // The copy notices the member's early end in one place, not the header's.
  EXPECT_EQ(places.size(), 1u);
  EXPECT_EQ(places.count(headerPlace), 0u);
  EXPECT_EQ(Ran(), "");
}

enum class Input { AtEnd, Closed };

void PrintTo(Input input, std::ostream* out) { *out << (input == Input::Closed ? "closed" : "at its end"); }

class NoticeInputTest : public FaultTest, public ::testing::WithParamInterface<Input> {};

TEST_P(NoticeInputTest, ShowsTheNoticeAndGoesOn) {
  Install(Pack(ShowMembers()));
  RunOptions options;
  if (GetParam() == Input::Closed) {
    options.CloseInput = true;
  } else {
    options.NoInput = true;
  }

  RunResult run = Launch(options, {"/(C)"});

  ASSERT_FALSE(run.TimedOut) << "waits for input that never comes";
  EXPECT_EQ(run.Status, 0) << run.Out;
  EXPECT_EQ(run.Out.rfind(NoticeFirstLine + "\r\n", 0), 0u) << run.Out;
  EXPECT_EQ(Ran(), "reader.exe\n");
  EXPECT_EQ(FolderEntries(Work), (std::set<std::string>{"tolvreen.exe"}));
}

INSTANTIATE_TEST_SUITE_P(Input, NoticeInputTest, ::testing::Values(Input::AtEnd, Input::Closed),
                         [](const ::testing::TestParamInfo<Input>& test) {
                           return test.param == Input::Closed ? "Closed" : "AtEnd";
                         });

}  // namespace

// Faults the real launcher meets outside the program: a full disk, links
// planted under member names, Ctrl-C while a carried program runs, a
// launcher file cut short, and standard input that is closed or at its end.
// Each test packs a launcher file with ferrolith, runs the POSIX launcher in
// a temporary directory and looks at its output, its exit status and the
// directory afterwards.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "memberstore/datafile.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

const std::vector<std::string> FullShowCredits = {
    ".[k3] vorne programmed that.. i'm vorne.... i SUCK...\n",
    ".[k3] h4rlowen did the art.. i'm not h4rlowen.... he's cool...\n",
    ".[k3] no one would help me out with any fucking ansi..\n",
    "\n",
    ".[k3] thanks for reading.. now go make an issue of your own.",
};

std::string Credits() {
  std::string text;
  for (const std::string& line : FullShowCredits) text += line;
  return text;
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Pattern(size_t n, uint8_t seed) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; i++) bytes[i] = static_cast<uint8_t>(seed + i * 13);
  return bytes;
}

// A carried program: a script that appends its name to the file named by
// FAULT_LOG, then does `tail` (nothing by default).
Bytes Program(const std::string& name, const std::string& tail = "") {
  return Text("#!/bin/sh\necho " + name + " >> \"$FAULT_LOG\"\n" + tail);
}

struct Member {
  std::string Name;  // the file name packed, as in the data file's directory
  Bytes Content;
};

// The eleven members of the show, small: the three started programs log
// that they ran, the others are a few bytes each, and R7.BIN crosses the
// 1024-byte transfer piece.
std::vector<Member> ShowMembers() {
  return {
      {"READER.EXE", Program("reader.exe")}, {"EIGHT.EXE", Program("eight.exe")},
      {"82.EXE", Program("82.exe")},         {"R7.BIN", Pattern(1030, 1)},
      {"CHICK.LBM", Pattern(40, 2)},         {"L3.LBM", Pattern(24, 3)},
      {"CLEAR.COM", Pattern(9, 4)},          {"THICK.COM", Pattern(7, 5)},
      {"AMB2.COM", Pattern(11, 6)},          {"NORMAL.COM", Pattern(5, 7)},
      {"TEXT.PAS", Text("A note.\r\n")},
  };
}

const Member& Find(const std::vector<Member>& members, const std::string& name) {
  for (const Member& m : members) {
    if (m.Name == name) return m;
  }
  throw std::runtime_error("no member " + name);
}

struct Outcome {
  bool TimedOut = false;
  bool Exited = false;
  int Status = -1;  // the exit status, or the signal when !Exited
  std::string Output;
};

enum class Input { Inherit, EndOfInput, Closed };

struct RunOptions {
  std::vector<std::string> Arguments;
  Input StandardInput = Input::EndOfInput;
  rlim_t FileSizeLimit = RLIM_INFINITY;
  std::string Log;  // FAULT_LOG for the carried programs
  // Called once the launcher runs, with its process group.
  std::function<void(pid_t)> While;
  std::chrono::seconds Timeout{10};
};

// Runs `program` in `dir` as the leader of a process group of its own and
// collects its standard output until it ends; kills the group when it takes
// longer than the timeout.
Outcome RunProcess(const fs::path& dir, const std::string& program, const RunOptions& options) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(pipeFds[1], STDOUT_FILENO);
    if (options.StandardInput == Input::EndOfInput) {
      int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      close(null);
    } else if (options.StandardInput == Input::Closed) {
      close(STDIN_FILENO);
    }
    if (options.FileSizeLimit != RLIM_INFINITY) {
      // Over the limit a write then fails with EFBIG instead of the signal.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {options.FileSizeLimit, options.FileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (!options.Log.empty()) setenv("FAULT_LOG", options.Log.c_str(), 1);
    unsetenv("NO_COLOR");
    std::vector<char*> argv;
    std::string name = fs::path(program).filename();
    argv.push_back(name.data());
    std::vector<std::string> arguments = options.Arguments;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  setpgid(pid, pid);
  close(pipeFds[1]);
  if (options.While) options.While(pid);

  Outcome outcome;
  auto deadline = std::chrono::steady_clock::now() + options.Timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.TimedOut = true;
      kill(-pid, SIGKILL);
      break;
    }
    struct pollfd p = {pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    outcome.Output.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.Exited = WIFEXITED(status);
  outcome.Status = outcome.Exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return outcome;
}

// A fresh directory with a working directory for the launcher, a place for
// files outside it, and the log of the carried programs.
class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolvreen-fault-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    Root = pattern;
    Work = Root / "work";
    Outside = Root / "outside";
    Staging = Root / "staging";
    fs::create_directories(Work);
    fs::create_directories(Outside);
    fs::create_directories(Staging);
    Log = Root / "log";
  }

  void TearDown() override { fs::remove_all(Root); }

  // Packs `members` behind the real launcher image and returns the
  // launcher file's bytes.
  Bytes Pack(const std::vector<Member>& members) {
    RunOptions options;
    options.StandardInput = Input::Inherit;
    options.Arguments = {"pack", "-o", (Staging / "tolvreen.exe").string(), "--launcher", LAUNCHER_IMAGE,
                         "--base", std::to_string(DATA_FILE_BASE)};
    for (const Member& m : members) {
      WriteFile(Staging / m.Name, m.Content);
      fs::permissions(Staging / m.Name, fs::perms::owner_all);
      options.Arguments.push_back((Staging / m.Name).string());
    }
    Outcome packed = RunProcess(Staging, FERROLITH, options);
    if (!packed.Exited || packed.Status != 0) throw std::runtime_error("pack failed: " + packed.Output);
    return ReadFile(Staging / "tolvreen.exe");
  }

  void Install(const Bytes& launcherFile) {
    WriteFile(Work / "tolvreen.exe", launcherFile);
    fs::permissions(Work / "tolvreen.exe", fs::perms::owner_all);
  }

  Outcome Launch(RunOptions options = {}) {
    options.Log = Log.string();
    return RunProcess(Work, (Work / "tolvreen.exe").string(), options);
  }

  std::string Ran() {
    Bytes log = ReadFile(Log);
    return std::string(log.begin(), log.end());
  }

  std::set<std::string> Entries() {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(Work)) names.insert(e.path().filename());
    return names;
  }

  fs::path Root, Work, Outside, Staging, Log;
};

// The failure line ends the output: "Runtime error NNN at SSSS:OOOO." CR LF.
// Returns the place, or "" when the output does not end with the line for
// `error`.
std::string FailurePlace(const std::string& output, int error) {
  char number[4];
  std::snprintf(number, sizeof number, "%03d", error);
  std::smatch match;
  std::regex line(std::string("Runtime error ") + number + " at ([0-9A-F]{4}:[0-9A-F]{4})\\.\r\n$");
  if (!std::regex_search(output, match, line)) return "";
  return match[1];
}

struct EntryState {
  bool Link;
  std::string Target;
  Bytes Content;
  fs::perms Perms;
  bool operator==(const EntryState& o) const {
    return Link == o.Link && Target == o.Target && Content == o.Content && Perms == o.Perms;
  }
};

std::map<std::string, EntryState> Snapshot(const fs::path& dir) {
  std::map<std::string, EntryState> state;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    EntryState s;
    s.Link = e.is_symlink();
    s.Target = s.Link ? fs::read_symlink(e.path()).string() : "";
    s.Content = s.Link ? Bytes() : ReadFile(e.path());
    s.Perms = fs::symlink_status(e.path()).permissions();
    state[e.path().filename()] = s;
  }
  return state;
}

TEST_F(FaultTest, FileSizeLimitStopsWith101AndChangesNothingElse) {
  std::vector<Member> members = ShowMembers();
  const rlim_t limit = 3000;
  for (Member& m : members) {
    if (m.Name == "CHICK.LBM") m.Content = Pattern(5000, 9);
  }
  Install(Pack(members));
  // Files of the user's, two of them under the names of members that come
  // after the one that fails.
  WriteFile(Work / "notes.txt", Text("mine\n"));
  WriteFile(Work / "l3.lbm", Text("an older picture\n"));
  WriteFile(Work / "TEXT.PAS", Text("an older note\n"));
  std::map<std::string, EntryState> before = Snapshot(Work);

  RunOptions options;
  options.FileSizeLimit = limit;
  Outcome run = Launch(options);

  ASSERT_FALSE(run.TimedOut);
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(run.Status, 101);
  EXPECT_NE(FailurePlace(run.Output, 101), "") << run.Output;
  EXPECT_EQ(Ran(), "");

  std::map<std::string, EntryState> after = Snapshot(Work);
  // The members requested before CHICK.LBM are whole; it holds what fitted.
  for (const char* name : {"READER.EXE", "CLEAR.COM", "AMB2.COM", "NORMAL.COM", "THICK.COM", "EIGHT.EXE", "82.EXE"}) {
    ASSERT_EQ(after.count(name), 1u) << name;
    EXPECT_EQ(after[name].Content, Find(members, name).Content) << name;
    after.erase(name);
  }
  ASSERT_EQ(after.count("CHICK.LBM"), 1u);
  const Bytes& chick = Find(members, "CHICK.LBM").Content;
  EXPECT_EQ(after["CHICK.LBM"].Content, Bytes(chick.begin(), chick.begin() + limit));
  after.erase("CHICK.LBM");
  EXPECT_TRUE(after == before) << "a file the launcher did not write was changed";
}

struct PlantedLink {
  const char* Name;  // the entry planted in the working directory
  bool Hard;         // a second name of the victim's data rather than a symbolic link
  bool Dangling;     // a symbolic link to a file that does not exist
};

const PlantedLink PlantedLinks[] = {
    {"TEXT.PAS", false, false},    // removed after the show
    {"chick.lbm", false, false},   // another case; the picture stays after the show
    {"R7.BIN", false, true},       // the link's target must not come into being
    {"CLEAR.COM", true, false},    // a hard link: the victim's data are shared
};

void PrintTo(const PlantedLink& planted, std::ostream* out) { *out << planted.Name; }

class PlantedLinkTest : public FaultTest, public ::testing::WithParamInterface<PlantedLink> {};

TEST_P(PlantedLinkTest, LeavesTheTargetAlone) {
  const PlantedLink& planted = GetParam();
  std::vector<Member> members = ShowMembers();
  Install(Pack(members));
  fs::path victim = Outside / "victim";
  Bytes original = Text("the user's own file\n");
  if (!planted.Dangling) WriteFile(victim, original);
  if (planted.Hard) {
    fs::create_hard_link(victim, Work / planted.Name);
  } else {
    fs::create_symlink(victim, Work / planted.Name);
  }

  Outcome run = Launch();

  ASSERT_FALSE(run.TimedOut);
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(Ran(), "eight.exe\nreader.exe\n82.exe\n");
  if (planted.Dangling) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
  } else {
    EXPECT_EQ(ReadFile(victim), original);
  }
  // The pictures stay as regular files with the members' bytes; nothing
  // else is left.
  EXPECT_EQ(Entries(), (std::set<std::string>{"tolvreen.exe", "CHICK.LBM", "L3.LBM"}));
  EXPECT_FALSE(fs::is_symlink(Work / "CHICK.LBM"));
  EXPECT_EQ(ReadFile(Work / "CHICK.LBM"), Find(members, "CHICK.LBM").Content);
}

INSTANTIATE_TEST_SUITE_P(Planted, PlantedLinkTest, ::testing::ValuesIn(PlantedLinks),
                         [](const ::testing::TestParamInfo<PlantedLink>& info) {
                           std::string name = info.param.Name;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

TEST_F(FaultTest, InterruptEndsTheProgramAndTheShowGoesOn) {
  std::vector<Member> members = ShowMembers();
  for (Member& m : members) {
    if (m.Name == "EIGHT.EXE") m.Content = Program("eight.exe", "exec sleep 60\n");
  }
  Install(Pack(members));

  RunOptions options;
  options.While = [&](pid_t group) {
    // Ctrl-C reaches the whole foreground group once the first program runs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Ran().empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(-group, SIGINT);
  };
  auto start = std::chrono::steady_clock::now();
  Outcome run = Launch(options);
  auto took = std::chrono::steady_clock::now() - start;

  ASSERT_FALSE(run.TimedOut) << run.Output;
  EXPECT_LT(took, std::chrono::seconds(30)) << "the interrupted program went on";
  EXPECT_TRUE(run.Exited) << "the launcher ended by signal " << run.Status;
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(Ran(), "eight.exe\nreader.exe\n82.exe\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"tolvreen.exe", "CHICK.LBM", "L3.LBM"}));
  EXPECT_TRUE(run.Output.size() >= Credits().size() &&
              run.Output.compare(run.Output.size() - Credits().size(), std::string::npos, Credits()) == 0)
      << run.Output;
}

class CutTest : public FaultTest {
 protected:
  // Cuts the launcher file at every position in [from, to) of the data file
  // and runs each; every run must end at once with error 100. Returns the
  // places the failure lines named.
  std::set<std::string> CutEverywhere(const Bytes& whole, int32_t from, int32_t to);
};

std::set<std::string> CutTest::CutEverywhere(const Bytes& whole, int32_t from, int32_t to) {
  std::set<std::string> places;
  for (int32_t cut = from; cut < to; cut++) {
    Bytes part(whole.begin(), whole.begin() + DATA_FILE_BASE + cut);
    for (const fs::directory_entry& e : fs::directory_iterator(Work)) fs::remove_all(e.path());
    Install(part);
    RunOptions options;
    options.Timeout = std::chrono::seconds(5);
    Outcome run = Launch(options);
    EXPECT_FALSE(run.TimedOut) << "cut at " << cut << " hangs";
    EXPECT_TRUE(run.Exited && run.Status == 100) << "cut at " << cut << ": status " << run.Status;
    std::string place = FailurePlace(run.Output, 100);
    EXPECT_NE(place, "") << "cut at " << cut << ": " << run.Output;
    places.insert(place);
    if (::testing::Test::HasFailure()) break;
  }
  return places;
}

TEST_F(CutTest, InsideTheHeaderStopsWith100) {
  Bytes whole = Pack(ShowMembers());
  std::set<std::string> places = CutEverywhere(whole, 0, HeaderSize);
  // Every cut is caught by the same check: the header read.
  EXPECT_EQ(places.size(), 1u);
  EXPECT_EQ(Ran(), "");
}

TEST_F(CutTest, InsideAnyMemberStopsWith100) {
  Bytes whole = Pack(ShowMembers());
  std::string headerPlace = *CutEverywhere(whole, 0, 1).begin();
  const uint8_t* header = whole.data() + DATA_FILE_BASE;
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

void PrintTo(Input input, std::ostream* out) { *out << (input == Input::Closed ? "closed" : "at its end"); }

class NoticeInputTest : public FaultTest, public ::testing::WithParamInterface<Input> {};

TEST_P(NoticeInputTest, ShowsTheNoticeAndGoesOn) {
  std::vector<Member> members = ShowMembers();
  Install(Pack(members));
  RunOptions options;
  options.Arguments = {"/(C)"};
  options.StandardInput = GetParam();
  options.Timeout = std::chrono::seconds(5);

  Outcome run = Launch(options);

  ASSERT_FALSE(run.TimedOut) << "waits for input that never comes";
  EXPECT_TRUE(run.Exited);
  EXPECT_EQ(run.Status, 0) << run.Output;
  EXPECT_EQ(run.Output.rfind("\xe2\x86\x90[2JFerrolith V0.00\xc3\x9f\r\n", 0), 0u) << run.Output;
  EXPECT_EQ(Ran(), "reader.exe\n");
  EXPECT_EQ(Entries(), (std::set<std::string>{"tolvreen.exe"}));
}

INSTANTIATE_TEST_SUITE_P(Input, NoticeInputTest, ::testing::Values(Input::EndOfInput, Input::Closed),
                         [](const ::testing::TestParamInfo<Input>& info) {
                           return info.param == Input::Closed ? "Closed" : "AtEnd";
                         });

}  // namespace

// The launch sequence against the in-memory platform.
#include <gtest/gtest.h>

#include <set>

#include "launcher/base.h"
#include "launcher/launcher.h"
#include "memberstore/memberstore.h"
#include "tests/fake/fake_platform.h"
#include "tests/support/datafile.h"
#include "tests/support/show.h"

namespace {

void InstallShow(const std::vector<std::string>& members) {
  std::vector<TestMember> entries;
  uint8_t seed = 1;
  for (const std::string& member : members) entries.push_back(MemberOfFile(member, Pattern(100, seed++)));
  Fake.Files["tolvreen.exe"] = BuildLauncherFile(ImageDataFileBase, entries);
}

std::vector<std::string> CallsStartingWith(const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& call : Fake.Calls) {
    if (call.rfind(prefix, 0) == 0) found.push_back(call.substr(prefix.size()));
  }
  return found;
}

std::vector<std::string> Remaining() {
  std::vector<std::string> names;
  for (auto& [name, bytes] : Fake.Files) names.push_back(name);
  return names;
}

struct ModeCase {
  std::vector<std::string> Created;
  std::vector<std::string> Started;
  std::vector<std::string> Deleted;
  std::vector<std::string> Left;
};

TEST(LaunchSequence, RunsEachModeInOrder) {
  const ModeCase full = {
      {"READER.EXE", "CLEAR.COM", "AMB2.COM", "NORMAL.COM", "THICK.COM", "EIGHT.EXE", "82.EXE", "CHICK.LBM",
       "L3.LBM", "TEXT.PAS", "R7.BIN"},
      {"eight.exe", "reader.exe", "82.exe"},
      {"eight.exe", "82.exe", "reader.exe", "text.pas", "clear.com", "thick.com", "normal.com", "amb2.com",
       "r7.bin"},
      {"CHICK.LBM", "L3.LBM", "tolvreen.exe"},
  };
  const ModeCase readerOnly = {
      {"READER.EXE", "CLEAR.COM", "AMB2.COM", "NORMAL.COM", "THICK.COM", "TEXT.PAS", "R7.BIN"},
      {"reader.exe"},
      {"reader.exe", "text.pas", "clear.com", "thick.com", "normal.com", "amb2.com", "r7.bin"},
      {"tolvreen.exe"},
  };
  std::vector<std::pair<std::vector<std::string>, const ModeCase*>> cases = {
      {{}, &full},
      {{""}, &full},
      {{" \t"}, &full},
      {{"x"}, &readerOnly},
      {{"a", "b"}, &readerOnly},
      {{"/(c)"}, &readerOnly},
  };
  for (auto& [arguments, mode] : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    FakeReset();
    Fake.CommandLine = arguments;
    InstallShow(ShowOrder);
    FakeOutcome outcome = FakeRun([] { RunLaunchSequence(); });
    EXPECT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(CallsStartingWith("create "), mode->Created);
    EXPECT_EQ(Fake.ProgramsRun, mode->Started);
    EXPECT_EQ(CallsStartingWith("delete "), mode->Deleted);
    EXPECT_EQ(Remaining(), mode->Left);
    // Every extraction opens the launcher file afresh.
    EXPECT_EQ(CallsStartingWith("open ").size(), mode->Created.size());
  }
}

// The programs' runs end once, after the last program and before the first
// removal, whether the show ran to its end or was asked to stop.
void ExpectProgramsDoneBetweenRunsAndRemovals() {
  size_t lastRun = 0, done = Fake.Calls.size(), firstDelete = Fake.Calls.size();
  for (size_t i = 0; i < Fake.Calls.size(); i++) {
    const std::string& call = Fake.Calls[i];
    if (call.rfind("run ", 0) == 0) lastRun = i;
    if (call == "programs done") done = i;
    if (call.rfind("delete ", 0) == 0) firstDelete = std::min(firstDelete, i);
  }
  EXPECT_EQ(std::count(Fake.Calls.begin(), Fake.Calls.end(), "programs done"), 1);
  EXPECT_LT(lastRun, done);
  EXPECT_LT(done, firstDelete);
}

TEST(LaunchSequence, ProgramsStartAfterEveryMemberIsWritten) {
  FakeReset();
  InstallShow(ShowOrder);
  FakeRun([] { RunLaunchSequence(); });
  size_t lastCreate = 0, firstRun = Fake.Calls.size(), lastRun = 0, firstDelete = Fake.Calls.size();
  for (size_t i = 0; i < Fake.Calls.size(); i++) {
    const std::string& call = Fake.Calls[i];
    if (call.rfind("create ", 0) == 0) lastCreate = i;
    if (call.rfind("run ", 0) == 0) firstRun = std::min(firstRun, i), lastRun = i;
    if (call.rfind("delete ", 0) == 0) firstDelete = std::min(firstDelete, i);
  }
  EXPECT_LT(lastCreate, firstRun);
  EXPECT_LT(lastRun, firstDelete);
  ExpectProgramsDoneBetweenRunsAndRemovals();
}

TEST(LaunchSequence, WritesTheWaitingLineThenTheCreditsOnAClearedScreen) {
  FakeReset();
  InstallShow(ShowOrder);
  FakeRun([] { RunLaunchSequence(); });
  EXPECT_EQ(Fake.Clears, 1);
  // The waiting line stays up while the programs run; the clear follows the
  // last of them.
  EXPECT_EQ(Fake.Cleared, ".[k3] wait...");
  size_t clear = 0, lastRun = 0;
  for (size_t i = 0; i < Fake.Calls.size(); i++) {
    if (Fake.Calls[i] == "clear") clear = i;
    if (Fake.Calls[i].rfind("run ", 0) == 0) lastRun = i;
  }
  EXPECT_GT(lastRun, 0u);
  EXPECT_GT(clear, lastRun);
  EXPECT_EQ(FakeConsoleText(), Credits);
}

TEST(LaunchSequence, EveryLineIsFlushedBeforeTheLauncherGoesOn) {
  // The calls of the console up to each flush, and what follows it.
  FakeReset();
  InstallShow(ShowOrder);
  FakeRun([] { RunLaunchSequence(); });
  std::vector<std::string> after;
  for (size_t i = 1; i < Fake.Calls.size(); i++) {
    if (Fake.Calls[i - 1] == "flush") after.push_back(Fake.Calls[i].substr(0, Fake.Calls[i].find(' ')));
  }
  // The waiting line before the first open, each credit line before the
  // next thing written, the last before the exit.
  EXPECT_EQ(after, (std::vector<std::string>{"open", "colour", "colour", "line-end"}));
  EXPECT_EQ(Fake.Calls.back(), "flush");
  EXPECT_EQ(std::count(Fake.Calls.begin(), Fake.Calls.end(), "flush"), 5);
}

TEST(LaunchSequence, AStopRequestWhileAProgramRunsEndsAfterRemovingWhatWasWritten) {
  struct {
    std::vector<std::string> Arguments;
    int32_t During;
    std::vector<std::string> Members;
    std::vector<std::string> Started;
    std::vector<std::string> Left;
  } cases[] = {
      {{}, 1, ShowOrder, {"eight.exe"}, {"CHICK.LBM", "L3.LBM", "tolvreen.exe"}},
      {{}, 3, ShowOrder, {"eight.exe", "reader.exe", "82.exe"}, {"CHICK.LBM", "L3.LBM", "tolvreen.exe"}},
      {{"x"}, 1, ShowOrder, {"reader.exe"}, {"tolvreen.exe"}},
      // A member that is missing was never written: nothing to remove.
      {{},
       2,
       {"READER.EXE", "EIGHT.EXE", "82.EXE", "R7.BIN", "CLEAR.COM"},
       {"eight.exe", "reader.exe"},
       {"tolvreen.exe"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments) + " during program " + std::to_string(c.During));
    FakeReset();
    Fake.CommandLine = c.Arguments;
    Fake.StopDuringProgram = c.During;
    InstallShow(c.Members);
    FakeOutcome outcome = FakeRun([] { RunLaunchSequence(); });
    // ProcessExit ends the process by the request (the platform knows it).
    EXPECT_FALSE(outcome.Stopped);
    EXPECT_TRUE(outcome.Exited);
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(Fake.ProgramsRun, c.Started);
    ExpectProgramsDoneBetweenRunsAndRemovals();
    EXPECT_EQ(Remaining(), c.Left);
    EXPECT_EQ(Fake.Clears, 0);
    EXPECT_EQ(FakeConsoleText(), ".[k3] wait...");
  }
}

TEST(StatusLine, ShowsLettersAndDigitsGreyAndEverythingElseWhite) {
  FakeReset();
  std::string text = std::string("aZ09 .,'!\x01\x7f\x80\xff") + '\0';
  CountedText counted{};
  AssignBytes(&counted, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
  FakeRun([&] { StatusLine(true, counted); });
  std::string colours;
  for (const FakeCharacter& c : Fake.Console) colours += c.Colour == 15 ? 'W' : c.Colour == 7 ? 'g' : '?';
  EXPECT_EQ(FakeConsoleText(), ".[k3] " + text + "\n");
  // ".", "[", "k3", "] ", then the text, then the line end in the last colour.
  EXPECT_EQ(colours, std::string("WgWWgg") + "ggggWWWWWWWWWg" + "g");

  FakeReset();
  FakeRun([] { StatusLine(false, TextOf("")); });
  EXPECT_EQ(FakeConsoleText(), ".[k3] ");
}

TEST(LaunchSequence, AMissingMemberIsNotThereWhateverTheFolderHolds) {
  // A file of the user's under the missing member's name is neither started
  // nor removed: the removal of that name fails as that of a file that is
  // not there, at the one place where removals fail.
  struct {
    std::vector<std::string> Arguments;
    const char* Missing;
    const char* UsersFile;  // "" for none
    std::vector<std::string> Started;
    std::vector<std::string> Deleted;
  } cases[] = {
      {{}, "TEXT.PAS", "", {"eight.exe", "reader.exe", "82.exe"}, {"eight.exe", "82.exe", "reader.exe"}},
      {{}, "TEXT.PAS", "text.pas", {"eight.exe", "reader.exe", "82.exe"}, {"eight.exe", "82.exe", "reader.exe"}},
      {{}, "EIGHT.EXE", "eight.exe", {"reader.exe", "82.exe"}, {}},
      {{"x"}, "READER.EXE", "reader.exe", {}, {}},
  };
  std::set<const void*> places;
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.Missing) + " missing, the user's file \"" + c.UsersFile + "\"");
    FakeReset();
    Fake.CommandLine = c.Arguments;
    std::vector<std::string> members = ShowOrder;
    members.erase(std::find(members.begin(), members.end(), c.Missing));
    InstallShow(members);
    const std::vector<uint8_t> users = {'m', 'i', 'n', 'e'};
    if (c.UsersFile[0] != 0) Fake.Files[c.UsersFile] = users;
    FakeOutcome outcome = FakeRun([] { RunLaunchSequence(); });
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_EQ(outcome.Error, 2);
    places.insert(outcome.Place);
    EXPECT_EQ(Fake.ProgramsRun, c.Started);
    EXPECT_EQ(CallsStartingWith("delete "), c.Deleted);
    EXPECT_EQ(Fake.Clears, 0);
    EXPECT_EQ(Fake.Files.count("CLEAR.COM"), 1u);
    if (c.UsersFile[0] != 0) {
      EXPECT_EQ(Fake.Files[c.UsersFile], users);
    }
  }
  EXPECT_EQ(places.size(), 1u);
}

TEST(LaunchSequence, AMissingLauncherFileStopsBeforeAnythingIsWritten) {
  FakeReset();
  FakeOutcome outcome = FakeRun([] { RunLaunchSequence(); });
  EXPECT_TRUE(outcome.Stopped);
  EXPECT_EQ(outcome.Error, 2);
  EXPECT_EQ(Fake.Files.size(), 0u);
  EXPECT_EQ(FakeConsoleText(), ".[k3] wait...");
}

}  // namespace

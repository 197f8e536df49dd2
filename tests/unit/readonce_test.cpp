// The member store that reads the launcher file once (POSIX, Windows),
// against the in-memory platform: one open and one header read for all
// extractions, each member copied in pieces as large as the buffer, the
// file closed before the first program starts, and the failures of the
// per-member reading at the same steps.
#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/base.h"
#include "launcher/launcher.h"
#include "memberstore/memberstore.h"
#include "tests/fake/fake_platform.h"
#include "tests/support/datafile.h"
#include "tests/support/show.h"

namespace {

const char Archive[] = "tolvreen.exe";
constexpr size_t Piece = 128 * 1024;

class ReadOnce : public ::testing::Test {
 protected:
  void SetUp() override {
    // A launcher file that an earlier test left open (it stopped before
    // the extractions ended) is forgotten.
    FakeReset();
    FakeRun([] { EndExtraction(); });
    FakeReset();
    DataFileBase = ImageDataFileBase;
  }

  size_t CallsNamed(const std::string& call) { return std::count(Fake.Calls.begin(), Fake.Calls.end(), call); }
};

TEST_F(ReadOnce, OpensTheFileOnceAndClosesItBeforeTheFirstProgram) {
  // CHICK.LBM takes more than two pieces, every other member one read of
  // its exact size.
  std::vector<TestMember> members;
  uint8_t seed = 1;
  for (const std::string& file : ShowOrder) {
    members.push_back(MemberOfFile(file, Pattern(file == "CHICK.LBM" ? 2 * Piece + 5 : 100 + seed, seed)));
    seed++;
  }
  Fake.Files[Archive] = BuildLauncherFile(ImageDataFileBase, members);
  FakeOutcome outcome = FakeRun([] { RunLaunchSequence(); });
  EXPECT_TRUE(outcome.Exited);
  EXPECT_EQ(outcome.Status, 0);
  EXPECT_EQ(CallsNamed("open tolvreen.exe"), 1u);
  auto close = std::find(Fake.Calls.begin(), Fake.Calls.end(), "close tolvreen.exe");
  auto firstRun = std::find_if(Fake.Calls.begin(), Fake.Calls.end(),
                               [](const std::string& call) { return call.rfind("run ", 0) == 0; });
  ASSERT_NE(close, Fake.Calls.end());
  EXPECT_LT(close, firstRun);
  EXPECT_EQ(CallsNamed("close tolvreen.exe"), 1u);
  std::vector<std::string> reads;
  for (const std::string& call : Fake.Calls) {
    if (call.rfind("read ", 0) == 0) reads.push_back(call.substr(5));
  }
  std::vector<std::string> expected = {std::to_string(HeaderSize)};
  for (const std::string& call : Fake.Calls) {
    if (call.rfind("create ", 0) != 0) continue;
    size_t size = MemberBytes(members, call.substr(7)).size();
    for (; size > Piece; size -= Piece) expected.push_back(std::to_string(Piece));
    expected.push_back(std::to_string(size));
  }
  EXPECT_EQ(expected.size(), 1 + 11 + 2u);
  EXPECT_EQ(reads, expected);
  EXPECT_EQ(Fake.Files["CHICK.LBM"], MemberBytes(members, "CHICK.LBM"));
  EXPECT_EQ(Fake.Files["L3.LBM"], MemberBytes(members, "L3.LBM"));
}

TEST_F(ReadOnce, StopsWhereReadingEachMemberWouldStop) {
  struct {
    const char* What;
    bool NoFile;         // no launcher file at all
    size_t Cut;          // bytes kept behind the base; 0 keeps all
    const char* FailAt;  // the call that fails, "" for none
    int32_t Nth;         // which of the calls of that name, from 1
    int32_t Error;       // what the launcher stops with
    size_t Written;      // files written by then
  } cases[] = {
      {"no launcher file", true, 0, "", 0, 2, 0},
      {"a header cut short", false, HeaderSize - 1, "", 0, 100, 0},
      {"the second member's read", false, 0, "read 100", 2, 29, 2},
      {"the launcher file's close", false, 0, "close tolvreen.exe", 1, 6, 7},
      // READER.EXE, the first member behind the header and the first
      // written, is cut to 50 of its 100 bytes.
      {"a member past the end", false, HeaderSize + 50, "", 0, 100, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<TestMember> members;
    for (const std::string& file : ShowOrder) members.push_back(MemberOfFile(file, Pattern(100, 7)));
    // A run that fails nowhere numbers the calls.
    SetUp();
    Fake.Files[Archive] = BuildLauncherFile(ImageDataFileBase, members);
    Fake.CommandLine = {"x"};
    FakeRun([] { RunLaunchSequence(); });
    int32_t failCall = 0;
    for (int32_t i = 0, seen = 0; i < static_cast<int32_t>(Fake.Calls.size()) && failCall == 0; i++) {
      if (Fake.Calls[i] == c.FailAt && ++seen == c.Nth) failCall = i + 1;
    }
    ASSERT_EQ(failCall == 0, c.FailAt[0] == 0);

    SetUp();
    if (!c.NoFile) Fake.Files[Archive] = BuildLauncherFile(ImageDataFileBase, members);
    if (c.Cut) Fake.Files[Archive].resize(ImageDataFileBase + c.Cut);
    Fake.CommandLine = {"x"};
    Fake.FailCall = failCall;
    Fake.FailError = c.Error;
    FakeOutcome outcome = FakeRun([] { RunLaunchSequence(); });
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_EQ(outcome.Error, c.Error);
    EXPECT_TRUE(Fake.ProgramsRun.empty());
    EXPECT_EQ(Fake.Files.size() - (c.NoFile ? 0 : 1), c.Written);
    if (c.Cut > HeaderSize) {
      std::vector<uint8_t> member = Pattern(100, 7);
      EXPECT_EQ(Fake.Files["READER.EXE"], std::vector<uint8_t>(member.begin(), member.begin() + 50));
    }
  }
}

}  // namespace

// The member store against the in-memory platform.
#include <gtest/gtest.h>

#include <set>

#include "memberstore/datafile.h"
#include "memberstore/memberstore.h"
#include "tests/fake/fake_platform.h"
#include "tests/support/datafile.h"

namespace {

constexpr int32_t Base = 300;
const char LauncherFileName[] = "tolvreen.exe";

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

class MemberStore : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeReset();
    DataFileBase = Base;
  }

  void Install(const std::vector<TestMember>& members, int32_t count = -1) {
    Fake.Files[LauncherFileName] = BuildLauncherFile(Base, members, count);
  }

  FakeOutcome Extract(const std::string& request) {
    return FakeRun([&] { ExtractMember(TextOf(LauncherFileName), TextOf(request.c_str())); });
  }

  // The files that extraction created, the launcher file left out.
  std::set<std::string> Written() {
    std::set<std::string> names;
    for (auto& [name, bytes] : Fake.Files) {
      if (name != LauncherFileName) names.insert(name);
    }
    return names;
  }
};

struct NameCase {
  const char* Request;
  const char* File;     // the file written, "" for none
  const char* Content;  // the member it holds
};

TEST_F(MemberStore, SplitsRequestsAndMatchesEntries) {
  const NameCase cases[] = {
      {"Reader.exe", "READER.EXE", "reader"},
      {"READER.EXE", "READER.EXE", "reader"},
      {"reader.EXE", "READER.EXE", "reader"},
      {"longername.txt", "LONGERNAME.TXT", "longer"},  // stem cut to 8
      {"nodot", "NODOT", "no-stem"},                   // extension from the start
      {"NOD", "NOD", "no-stem"},
      {"a.b.c", "A.B.C", "dots"},  // split at the first dot
      {"x.abcd", "X.ABCD", "x"},   // extension cut to 3
      {".exe", ".EXE", "dot-first"},
      {"\x82t.a", "\x82T.A", "cp437"},  // only a-z change case
      {"reader.ex", "", ""},
      {"reade.exe", "", ""},
      {"reader", "", ""},
      {"", "", ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.Request);
    FakeReset();
    DataFileBase = Base;
    Install({{"READER", "EXE", Bytes("reader")},
             {"LONGERNA", "TXT", Bytes("longer")},
             {"", "NOD", Bytes("no-stem")},
             {"A", "B.C", Bytes("dots")},
             {"X", "ABC", Bytes("x")},
             {"", "EXE", Bytes("dot-first")},
             {"\x82T", "A", Bytes("cp437")}});
    FakeOutcome outcome = Extract(c.Request);
    EXPECT_FALSE(outcome.Stopped);
    if (c.File[0] == 0) {
      EXPECT_TRUE(Written().empty());
    } else {
      EXPECT_EQ(Written(), std::set<std::string>{c.File});
      EXPECT_EQ(Fake.Files[c.File], Bytes(c.Content));
    }
    EXPECT_EQ(Fake.OpenHandles, 0);
  }
}

TEST_F(MemberStore, EntryNamesCompareByTheirCountedBytesOnly) {
  Fake.Files[LauncherFileName] =
      BuildLauncherFile(Base, {{"CLEAR", "COM", Bytes("clear")}, {"ZAP", "COM", Bytes("zap")}});
  std::vector<uint8_t>& file = Fake.Files[LauncherFileName];
  // Junk after the counted bytes of entry 1's Name and Ext is not part of
  // the name; a length beyond the field's capacity never matches.
  uint8_t* entry1 = file.data() + Base + EntriesField;
  entry1[EntryNameField + 7] = 'Q';
  entry1[EntryNameField + 8] = 'Z';
  uint8_t* entry2 = entry1 + EntrySize;
  entry2[EntryNameField] = 200;
  EXPECT_FALSE(Extract("clear.com").Stopped);
  EXPECT_FALSE(Extract("zap.com").Stopped);
  EXPECT_EQ(Written(), std::set<std::string>{"CLEAR.COM"});
}

TEST_F(MemberStore, ConsultsOnlyTheUsedEntries) {
  Install({{"ONE", "BIN", Bytes("1")}, {"TWO", "BIN", Bytes("2")}}, 1);
  Extract("two.bin");
  Extract("one.bin");
  EXPECT_EQ(Written(), std::set<std::string>{"ONE.BIN"});

  FakeReset();
  Install({{"ONE", "BIN", Bytes("1")}}, 0);
  EXPECT_FALSE(Extract("one.bin").Stopped);
  EXPECT_TRUE(Written().empty());

  // A full directory: the hundredth entry is found.
  FakeReset();
  std::vector<TestMember> members;
  for (int i = 1; i <= 100; i++)
    members.push_back({"M" + std::to_string(i), "BIN", Bytes(std::to_string(i))});
  Install(members);
  EXPECT_FALSE(Extract("m100.bin").Stopped);
  EXPECT_EQ(Fake.Files["M100.BIN"], Bytes("100"));
}

TEST_F(MemberStore, EveryMatchIsCopiedAndTheLaterWins) {
  Install({{"SAME", "TXT", Bytes("first")}, {"SAME", "TXT", Bytes("second, longer")}});
  Fake.Files["SAME.TXT"] = Bytes("an older file of that name");
  EXPECT_FALSE(Extract("same.txt").Stopped);
  EXPECT_EQ(Fake.Files["SAME.TXT"], Bytes("second, longer"));
  int creates = 0;
  for (const std::string& call : Fake.Calls) creates += call == "create SAME.TXT";
  EXPECT_EQ(creates, 2);
}

TEST_F(MemberStore, CopiesInPiecesOf1024Bytes) {
  struct {
    size_t Size;
    std::vector<std::string> Reads;
  } cases[] = {
      {0, {}},
      {1, {"read 1"}},
      {1024, {"read 1024"}},
      {1025, {"read 1024", "read 1"}},
      {3000, {"read 1024", "read 1024", "read 952"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Size);
    FakeReset();
    DataFileBase = Base;
    Install({{"M", "BIN", Pattern(c.Size, 9)}});
    EXPECT_FALSE(Extract("m.bin").Stopped);
    // The header comes first, in one read of its whole size.
    std::vector<std::string> reads;
    for (const std::string& call : Fake.Calls) {
      if (call.rfind("read ", 0) == 0) reads.push_back(call);
    }
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.front(), "read " + std::to_string(HeaderSize));
    EXPECT_EQ(std::vector<std::string>(reads.begin() + 1, reads.end()), c.Reads);
    ASSERT_EQ(Fake.Files.count("M.BIN"), 1u);
    EXPECT_EQ(Fake.Files["M.BIN"], Pattern(c.Size, 9));
  }
}

TEST_F(MemberStore, ShortReadsAreNotFailuresWhileBytesKeepComing) {
  Install({{"M", "BIN", Pattern(2500, 3)}});
  Fake.ReadPiece = 100;
  EXPECT_FALSE(Extract("m.bin").Stopped);
  EXPECT_EQ(Fake.Files["M.BIN"], Pattern(2500, 3));
}

TEST_F(MemberStore, ReadsOnlyTheMembersBytes) {
  // Members anywhere, in any order, with gaps: changing every byte outside
  // them changes nothing that is written.
  std::vector<TestMember> members = {{"B", "BIN", Pattern(700, 1), 5000},
                                     {"A", "BIN", Pattern(300, 2), 3000}};
  Install(members);
  std::vector<uint8_t>& file = Fake.Files[LauncherFileName];
  for (size_t i = 0; i < file.size(); i++) {
    size_t at = i >= Base ? i - Base : SIZE_MAX;
    bool inHeader = at < static_cast<size_t>(HeaderSize);
    bool inMember = (at >= 3000 && at < 3300) || (at >= 5000 && at < 5700);
    if (!inHeader && !inMember) file[i] = static_cast<uint8_t>(~file[i]);
  }
  Extract("a.bin");
  Extract("b.bin");
  EXPECT_EQ(Fake.Files["A.BIN"], Pattern(300, 2));
  EXPECT_EQ(Fake.Files["B.BIN"], Pattern(700, 1));
}

TEST_F(MemberStore, UpperCasesOnlyAsciiLetters) {
  CountedText s = TextOf("aZz09.\x81\x82~`{");
  MemberRequest request;
  MakeRequest(s, &request);
  EXPECT_TRUE(Equal(request.Upper, TextOf("AZZ09.\x81\x82~`{")));
  EXPECT_EQ(request.Upper.Length, s.Length);
}

struct FailureCase {
  const char* What;
  int32_t Call;   // the failing platform call, counted from 1
  int32_t Error;  // what it returns
};

TEST_F(MemberStore, EachFailingOperationStopsWithItsNumber) {
  // Calls of one extraction of a 1500-byte member: open, seek, header read,
  // seek, create, read, write, read, write, close output, close launcher file.
  const FailureCase cases[] = {
      {"open", 1, 2},           {"open", 1, 5},          {"seek to header", 2, 6}, {"header read", 3, 100},
      {"seek to member", 4, 6}, {"create", 5, 5},        {"read", 6, 30},          {"write", 7, 101},
      {"second write", 9, 101}, {"close output", 10, 6}, {"close launcher file", 11, 6},
  };
  std::set<const void*> places;
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.What);
    FakeReset();
    DataFileBase = Base;
    Install({{"M", "BIN", Pattern(1500, 4)}});
    Fake.FailCall = c.Call;
    Fake.FailError = c.Error;
    FakeOutcome outcome = Extract("m.bin");
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_EQ(outcome.Error, c.Error);
    EXPECT_EQ(static_cast<int32_t>(Fake.Calls.size()), c.Call);
    places.insert(outcome.Place);
  }
  // Nine checks in all: every site has a place of its own.
  EXPECT_EQ(places.size(), 9u);
}

TEST_F(MemberStore, RefusesDamagedHeadersAndEntries) {
  struct {
    const char* What;
    std::vector<TestMember> Members;
    int32_t Count;
    size_t Cut;  // bytes of the data file kept; 0 keeps all
    int32_t Error;
    bool Created;
  } cases[] = {
      {"cut header", {{"M", "BIN", Pattern(10, 1)}}, -1, HeaderSize - 1, 100, false},
      {"over 100 members", {{"M", "BIN", Pattern(10, 1)}}, 101, 0, 13, false},
      {"negative offset", {{"M", "BIN", Pattern(10, 1), -5}}, -1, 0, 13, false},
      {"negative size", {{"M", "BIN", Pattern(10, 1), std::nullopt, INT32_MIN}}, -1, 0, 13, false},
      {"member past the end", {{"M", "BIN", Pattern(10, 1), std::nullopt, 5000}}, -1, 0, 100, true},
      {"offset past the end", {{"M", "BIN", {}, 0x7FFFFFF0, 10}}, -1, 0, 100, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    FakeReset();
    DataFileBase = Base;
    Install(c.Members, c.Count);
    if (c.Cut) Fake.Files[LauncherFileName].resize(Base + c.Cut);
    FakeOutcome outcome = Extract("m.bin");
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_EQ(outcome.Error, c.Error);
    EXPECT_EQ(Fake.Files.count("M.BIN"), c.Created ? 1u : 0u);
  }
}

TEST_F(MemberStore, PartlyWrittenOutputStays) {
  Install({{"M", "BIN", Pattern(3000, 4)}});
  Fake.FailCall = 9;  // the second write
  Fake.FailError = 101;
  Extract("m.bin");
  EXPECT_EQ(Fake.Files["M.BIN"], Pattern(1024, 4));
}

TEST_F(MemberStore, TheSwitchShowsTheNoticeAndWaitsForALine) {
  struct {
    std::vector<std::string> Arguments;
    bool Shown;
  } cases[] = {
      {{"/(C)"}, true}, {{"  /(C)", "x"}, true}, {{"/(C) x"}, true},     {{"/(c)"}, false}, {{"(C)"}, false},
      {{"/C"}, false},  {{"/(C)x"}, false},      {{"x", "/(C)"}, false}, {{}, false},       {{""}, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Arguments));
    FakeReset();
    Fake.CommandLine = c.Arguments;
    Fake.Input = "anything\nmore\n";
    FakeOutcome outcome = FakeRun([] { NoticeSwitch(); });
    EXPECT_FALSE(outcome.Stopped);
    EXPECT_EQ(Fake.LinesRead, c.Shown ? 1 : 0);
    std::string expected =
        c.Shown ? std::string(reinterpret_cast<const char*>(Notice.Chars), Notice.Length) : "";
    EXPECT_EQ(FakeConsoleText(), expected);
    // The Notice is on the screen before the wait begins.
    const std::vector<std::string> shownCalls = {"write-console", "flush", "read-line"};
    EXPECT_EQ(Fake.Calls, c.Shown ? shownCalls : std::vector<std::string>());
  }
}

TEST_F(MemberStore, TheSwitchStopsWhenTheConsoleFails) {
  // The write, the flush and the read: each stops at a place of its own.
  std::set<const void*> places;
  for (int32_t call = 1; call <= 3; call++) {
    FakeReset();
    Fake.CommandLine = {"/(C)"};
    Fake.FailCall = call;
    Fake.FailError = 6;
    FakeOutcome outcome = FakeRun([] { NoticeSwitch(); });
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_EQ(outcome.Error, 6);
    places.insert(outcome.Place);
  }
  EXPECT_EQ(places.size(), 3u);
}

TEST(DataFile, TheEmptyHeaderHoldsTheNoticeAsItsBanner) {
  // Written out here byte by byte, apart from the codec: the Notice, 92
  // characters, as the banner; the title; no members; NextOffset 2437; 100
  // empty entries; zeros after every string.
  std::string notice = std::string("\x1b[2JFerrolith V0.00\xe1\r\n") +
                       "Kordwain All-In-1 member store for disk issues.\r\nCopy it, share it.\r\n\x1a";
  std::string title = "Kordwain All-In-1 Ferrolith [FRL] - Data File";
  std::vector<uint8_t> expected(2437, 0);
  expected[0] = 92;
  ASSERT_EQ(notice.size(), 92u);
  std::copy(notice.begin(), notice.end(), expected.begin() + 1);
  expected[256] = static_cast<uint8_t>(title.size());
  std::copy(title.begin(), title.end(), expected.begin() + 257);
  expected[333] = 0x85;  // 2437 = 0x0985, little-endian
  expected[334] = 0x09;

  std::vector<uint8_t> header(2437, 0xAA);
  EncodeEmptyHeader(header.data());
  EXPECT_EQ(header, expected);
  // The Notice the switch shows is the same text.
  EXPECT_EQ(std::string(Notice.Chars, Notice.Chars + Notice.Length), notice);
}

}  // namespace

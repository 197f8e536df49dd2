// Pack, check, list and extract in a row give back the same bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/tool/support.h"
#include "tools/commands.h"

namespace {

// One row of the round-trip table. The order of Files is the order of the pack arguments, and the
// test expects list to show the members in that same order.
struct MemberSet {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores, as GoogleTest requires.
  const char* Label;
  std::vector<std::pair<std::string, Bytes>> Files;  // file name, contents
};

// 7 is odd, so each full run of 256 bytes holds every value once, and i / 256 moves each run on by
// one: byte 0 is 0 while byte 256 is 1. Data shifted by a whole run therefore still compares
// unequal.
Bytes AllByteValues(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; i++) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return bytes;
}

// Bytes in which no stretch repeats at the sizes used here, so that a piece
// of a copy written twice, left out or out of place shows.
Bytes Unrepeating(size_t size, uint32_t seed) {
  Bytes bytes(size);
  // The | 1 keeps the state from being zero; xorshift would never leave zero, and every byte would
  // come out 0.
  uint32_t x = seed * 2654435761u | 1;
  for (uint8_t& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

// As many members as pack accepts. Every tenth one is empty, so empty members also sit between
// full ones; the others hold i * 37 % 500 bytes, such as 37 for M01.BIN and 18 for M14.BIN.
MemberSet HundredMembers() {
  MemberSet set{"ExactlyHundredMembers", {}};
  for (int i = 0; i < 100; i++) {
    char name[16];
    std::snprintf(name, sizeof name, "M%02d.BIN", i);
    set.Files.push_back({name, AllByteValues(i % 10 == 0 ? 0 : static_cast<size_t>(i * 37 % 500))});
  }
  return set;
}

// Within a set, names must still differ once upper-cased, since pack refuses duplicates. The
// lower-case names here are expected back in upper case: x.dat is extracted as X.DAT.
const MemberSet MemberSets[] = {
    {"EmptyMembers", {{"E.TXT", {}}, {"Z", {}}, {"x.dat", TextBytes("lower-case file name")}}},
    {"TransferEdges",
     {{"A.BIN", AllByteValues(1025)}, {"B.COM", AllByteValues(1024)}, {"C", AllByteValues(1)}}},
    // Names as long as 8.3 allows.
    {"LongestNames",
     {{"ABCDEFGH.IJK", AllByteValues(10)}, {"STEMONLY", AllByteValues(3)}, {"a.xyz", AllByteValues(1)}}},
    // The tool's copy unit around its piece, each member at an odd place in
    // the launcher file.
    {"CopyPieceEdges",
     {{"P.BIN", Unrepeating(ferrolith::CopyPiece - 1, 1)},
      {"Q.BIN", Unrepeating(ferrolith::CopyPiece + 1, 2)},
      {"R.BIN", Unrepeating(2 * ferrolith::CopyPiece + 3, 3)}}},
    HundredMembers(),
};

// GoogleTest finds this by argument type and prints the label in place of the raw bytes of the
// struct.
void PrintTo(const MemberSet& c, std::ostream* out) { *out << c.Label; }

class RoundTrip : public testing::TestWithParam<MemberSet> {};

TEST_P(RoundTrip, ExtractGivesBackTheSameBytes) {
  const MemberSet& set = GetParam();
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "in").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
  // Shorter than the base and without a zero byte, so the end of the image can be told from the
  // padding after it.
  Bytes image(300, 'L');
  WriteFile(dir / "image", image);
  std::vector<std::string> pack = {"pack",          "-q",     "-o",            dir / "tolvreen.exe",
                                   "--launcher",    dir / "image", "--base", DefaultBaseText,
                                   "--partial"};
  std::vector<std::string> expectedNames;
  for (const auto& [name, bytes] : set.Files) {
    WriteFile(dir / ("in/" + name), bytes);
    pack.push_back(dir / ("in/" + name));
    // Kept in pack order, so that index i means the same member here and in set.Files.
    expectedNames.push_back(ferrolith::UpperAscii(name));
  }
  RunResult packed = RunTool(pack);
  // Everything below reads the packed file, so a failed pack ends the test here.
  ASSERT_EQ(packed.Status, 0) << packed.Err;

  Bytes file = ReadFile(dir / "tolvreen.exe");
  Bytes padded = image;
  // The launcher file must begin with the image, then zeros up to the base where the data file
  // starts.
  padded.resize(DefaultDataFileBase, 0);
  EXPECT_TRUE(std::equal(padded.begin(), padded.end(), file.begin()));

  std::string count = std::to_string(set.Files.size());
  RunResult check = RunTool({"check", "--partial", dir / "tolvreen.exe"});
  EXPECT_EQ(check.Status, 0) << check.Out;
  EXPECT_EQ(check.Out, dir / "tolvreen.exe" + ": sound: " + count +
                           (set.Files.size() == 1 ? " member" : " members") + ", data file at base " +
                           DefaultBaseText + "\n");

  RunResult list = RunTool({"list", dir / "tolvreen.exe"});
  EXPECT_EQ(list.Status, 0);
  std::vector<std::string> lines = Lines(list.Out);
  // Three lines go beyond the members: one before them, hence lines[i + 1] below, and two after.
  ASSERT_EQ(lines.size(), set.Files.size() + 3);
  for (size_t i = 0; i < set.Files.size(); i++) {
    // The spaces on both sides make the whole name match; a bare "C" or "Z" could be found inside
    // some other word.
    EXPECT_NE(lines[i + 1].find(" " + expectedNames[i] + " "), std::string::npos) << lines[i + 1];
  }

  RunResult extract = RunTool({"extract", dir / "tolvreen.exe", "-C", dir / "out"});
  EXPECT_EQ(extract.Status, 0) << extract.Err;
  // Sorted in a copy, because the loop below still pairs expectedNames[i] with set.Files[i]. In
  // LongestNames, A.XYZ is packed last but sorts first.
  std::vector<std::string> sorted = expectedNames;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(DirectoryNames(dir / "out"), sorted);
  for (size_t i = 0; i < set.Files.size(); i++) {
    EXPECT_EQ(ReadFile(dir / ("out/" + expectedNames[i])), set.Files[i].second) << expectedNames[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, RoundTrip, testing::ValuesIn(MemberSets),
                         [](const testing::TestParamInfo<MemberSet>& param) { return param.param.Label; });

TEST(Pack, RefusesAHundredAndFirstMemberAndWritesNothing) {
  TempDir dir;
  WriteFile(dir / "image", Bytes(10, 'L'));
  std::vector<std::string> pack = {"pack",        "-o",     dir / "issue.exe", "--launcher",
                                   dir / "image", "--base", DefaultBaseText};
  // Runs from 0 to 100 inclusive, which makes 101 members; M100 is the first one over the limit
  // and the one the error must name.
  for (int i = 0; i <= 100; i++) {
    std::string name = dir / ("M" + std::to_string(i));
    WriteFile(name, Bytes(1, 'm'));
    pack.push_back(name);
  }
  RunResult run = RunTool(pack);
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Err, "ferrolith: " + dir / "M100" + ": more than 100 members\n");
  EXPECT_NE(access((dir / "issue.exe").c_str(), F_OK), 0);
}

// The image may fill everything before the base, and not one byte more.
TEST(Pack, AnImageMayFillItsBaseButNotPassIt) {
  for (size_t size :
       {static_cast<size_t>(DefaultDataFileBase), static_cast<size_t>(DefaultDataFileBase) + 1}) {
    SCOPED_TRACE(size);
    TempDir dir;
    WriteFile(dir / "image", Bytes(size, 'L'));
    WriteFile(dir / "A.BIN", Bytes(5, 'a'));
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
    RunResult run = RunTool({"pack", "-q", "-o", dir / "out/tolvreen.exe", "--launcher", dir / "image", "--base",
                             DefaultBaseText, "--partial", dir / "A.BIN"});
    if (size == static_cast<size_t>(DefaultDataFileBase)) {
      EXPECT_EQ(run.Status, 0) << run.Err;
      Bytes file = ReadFile(dir / "out/tolvreen.exe");
      // Stops before the next line would step past the end of a shorter file, and shows that
      // something follows the image.
      ASSERT_GT(file.size(), size);
      EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(size)), Bytes(size, 'L'));
      EXPECT_EQ(RunTool({"check", "--partial", dir / "out/tolvreen.exe"}).Status, 0);
    } else {
      EXPECT_EQ(run.Status, 1);
      EXPECT_EQ(run.Err, "ferrolith: " + dir / "image" + ": launcher image is " + std::to_string(size) +
                             " bytes, longer than the data file base " + DefaultBaseText + "\n");
      EXPECT_NE(access((dir / "out/tolvreen.exe").c_str(), F_OK), 0);
    }
  }
}

TEST(Pack, RefusesNamesThatCouldNotBeExtracted) {
  struct Case {
    std::vector<std::string> Names;
    std::string Error;  // after "ferrolith: DIR/"
  };
  // In order: a stem over eight characters, two dots, an empty stem, a device name despite its
  // extension, and two names equal once upper-cased. The last needs a file system that tells case
  // apart, and the error names the second file.
  const Case cases[] = {
      {{"toolongname.txt"}, "toolongname.txt: member name does not fit 8.3 (NAME.EXT)"},
      {{"a.b.c"}, "a.b.c: member name does not fit 8.3 (NAME.EXT)"},
      {{".hidden"}, ".hidden: member name does not fit 8.3 (NAME.EXT)"},
      {{"nul.txt"}, "nul.txt: member name NUL.TXT could not be extracted: it is the DOS device name NUL"},
      {{"a.txt", "A.TXT"}, "A.TXT: duplicate member name A.TXT"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "image", Bytes(10, 'L'));
    std::vector<std::string> pack = {"pack",        "-o",     dir / "issue.exe", "--launcher",
                                     dir / "image", "--base", DefaultBaseText};
    for (const std::string& name : c.Names) {
      WriteFile(dir / name, Bytes(1, 'm'));
      pack.push_back(dir / name);
    }
    RunResult run = RunTool(pack);
    EXPECT_EQ(run.Status, 1) << c.Error;
    EXPECT_EQ(run.Err, "ferrolith: " + dir.Path() + "/" + c.Error + "\n");
    // Only the inputs and the image may remain, 2 + 1 = 3 for the duplicate case, so an output or
    // temporary file would raise the count.
    EXPECT_EQ(DirectoryNames(dir.Path()).size(), c.Names.size() + 1) << "left a file behind: " << c.Error;
  }
}

}  // namespace

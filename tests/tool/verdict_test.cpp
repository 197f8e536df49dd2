// Details of check's verdict that a near miss gets wrong: a control byte in
// a name said as such, the count of bytes after the last member at the
// edges, the count of the other members an overlap meets, the launcher
// file's own other name in other case, a title where the tool's read
// pieces meet, and a --base that the carried image in front does not read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <regex>

#include "memberstore/datafile.h"
#include "tests/tool/support.h"

namespace {

// check's fault lines for `path` (the closing verdict line left out).
std::vector<std::string> Faults(const RunResult& run) {
  std::vector<std::string> lines = Lines(run.Out);
  if (!lines.empty()) lines.pop_back();
  return lines;
}

TEST(Verdict, NamesAControlByteInANameAsSuch) {
  struct Case {
    std::string Name;
    std::string Shown;   // as check prints it
    std::string Reason;  // empty: no fault
  };
  const Case cases[] = {
      {"A\x1F" "B", "A\\x1fB", "it holds a control character"},
      {"\x01" "AB", "\\x01AB", "it holds a control character"},
      {"AB\x7F", "AB\\x7f", "it holds a control character"},
      {"A B", "A B", "it holds a blank"},
      {"A!B", "A!B", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Shown);
    TempDir dir;
    std::string file = dir / "tolvreen.exe";
    WriteFile(file, BuildLauncherFile(DefaultDataFileBase, {{c.Name, "TXT", TextBytes("abc")}}));
    RunResult check = RunTool({"check", "--partial", file});
    RunResult extract = RunTool({"extract", file, "-C", dir / "out"});
    if (c.Reason.empty()) {
      EXPECT_EQ(check.Status, 0) << check.Out;
      EXPECT_EQ(extract.Status, 0) << extract.Err;
      continue;
    }
    EXPECT_EQ(check.Status, 1);
    std::vector<std::string> faults = Faults(check);
    ASSERT_EQ(faults.size(), 1u) << check.Out;
    EXPECT_EQ(faults[0].rfind(file + ": entry 1: Name, Ext: \"" + c.Shown + ".TXT\": ", 0), 0u) << faults[0];
    EXPECT_EQ(faults[0].substr(faults[0].size() - c.Reason.size()), c.Reason) << faults[0];
    EXPECT_EQ(faults[0].find("8.3"), std::string::npos) << faults[0];
    EXPECT_EQ(extract.Status, 1);
    EXPECT_EQ(extract.Err, "ferrolith: " + file + ": entry 1 \"" + c.Shown + ".TXT\": refused: " + c.Reason + "\n");
  }
}

TEST(Verdict, CountsTheBytesAfterTheLastMember) {
  for (size_t extra : {0, 1, 2, 1024}) {
    SCOPED_TRACE(extra);
    TempDir dir;
    std::string file = dir / "tolvreen.exe";
    Bytes bytes = BuildLauncherFile(DefaultDataFileBase, {{"A", "TXT", TextBytes("abc")}});
    int64_t end = static_cast<int64_t>(bytes.size());
    bytes.resize(bytes.size() + extra, 'z');
    WriteFile(file, bytes);
    RunResult check = RunTool({"check", "--partial", file});
    EXPECT_EQ(check.Status, extra == 0 ? 0 : 1);
    std::vector<std::string> expected;
    if (extra > 0) {
      expected.push_back(file + ": data file: " + std::to_string(extra) + (extra == 1 ? " byte" : " bytes") +
                         " after the last member (from position " + std::to_string(end) +
                         " to the end of the file), which the launcher never reads");
    }
    EXPECT_EQ(Faults(check), expected);
  }
}

// An overlap of more earlier members than one counts them in the plural
// (the table of broken headers has one of one other).
TEST(Verdict, CountsTheOtherMembersAnOverlapMeets) {
  TempDir dir;
  std::string file = dir / "tolvreen.exe";
  Bytes bytes = BuildLauncherFile(DefaultDataFileBase, {{"A", "TXT", Bytes(100, 'a')},
                                                        {"B", "TXT", Bytes(50, 'b')},
                                                        {"C", "TXT", Bytes(30, 'c')},
                                                        {"D", "TXT", Bytes(20, 'd')}});
  // B, C and D all start where A does.
  for (int32_t index : {2, 3, 4})
    PutLe32(bytes.data() + DefaultDataFileBase + EntriesField + EntrySize * (index - 1) + EntryOffsetField, HeaderSize);
  WriteFile(file, bytes);
  RunResult check = RunTool({"check", "--partial", file});
  EXPECT_EQ(check.Status, 1);
  std::vector<std::string> faults = Faults(check);
  EXPECT_NE(std::find(faults.begin(), faults.end(), file + ": entry 4: Offset, Size: member overlaps entry 1 and 2 others"),
            faults.end())
      << check.Out;
}

// Another name of the launcher file itself in other case (a hard link, or
// the same file on a file system that ignores case) is no other file.
TEST(Verdict, ItsOwnNameInOtherCaseIsNoOtherFile) {
  TempDir dir;
  std::string file = dir / "tolvreen.exe";
  WriteFile(file, BuildLauncherFile(DefaultDataFileBase, {{"A", "TXT", TextBytes("abc")}}));
  ASSERT_EQ(link(file.c_str(), (dir / "TOLVREEN.EXE").c_str()), 0);
  RunResult check = RunTool({"check", "--partial", file});
  EXPECT_EQ(check.Status, 0) << check.Out;
  EXPECT_EQ(check.Out, file + ": sound: 1 member, data file at base " + DefaultBaseText + "\n");
}

// Behind an image the tool does not know, the data file is found by its
// title, which the tool looks for in pieces of 1 MiB and the title's length
// read from byte 256 on: a title that begins anywhere around the first
// piece's end is found all the same.
TEST(Verdict, FindsATitleThatStraddlesTwoReadPieces) {
  const int32_t titleLength = 1 + DataFileTitle.Length;
  for (int32_t past = -1; past <= titleLength + 1; past++) {
    SCOPED_TRACE(past);
    int32_t base = (1 << 20) + past;
    TempDir dir;
    std::string file = dir / "tolvreen.exe";
    WriteFile(file, BuildLauncherFile(base, {{"A", "TXT", TextBytes("abc")}}));
    RunResult check = RunTool({"check", "--json", "--partial", file});
    EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
    EXPECT_NE(check.Out.find("\"base\": " + std::to_string(base) + ",\n  \"found_by_title\": true,"), std::string::npos)
        << check.Out;
  }
}

// The show's own launcher image with its data file moved further back: the
// header there is sound, but its launcher never reads it there, and check
// says so for the base given; at the image's own base it judges what
// stands there.
TEST(Verdict, ABaseTheCarriedImageInFrontDoesNotRead) {
  Bytes show = ReadFile(SHOW_FILE);
  std::smatch found;
  std::string json = RunTool({"check", "--json", SHOW_FILE}).Out;
  ASSERT_TRUE(std::regex_search(json, found, std::regex("\"base\": (\\d+)"))) << json;
  int32_t own = std::stoi(found[1]), moved = own + 4096;
  TempDir dir;
  std::string file = dir / "tolvreen.exe";
  Bytes bytes(show.begin(), show.begin() + own);
  bytes.resize(static_cast<size_t>(moved), 0);
  bytes.insert(bytes.end(), show.begin() + own, show.end());
  WriteFile(file, bytes, 0755);

  RunResult check = RunTool({"check", "--base", std::to_string(moved), file});
  EXPECT_EQ(check.Status, 1);
  EXPECT_EQ(Faults(check), std::vector<std::string>{file + ": data file: DataFileBase: the posix launcher in front "
                                                           "reads its data file at " +
                                                    std::to_string(own) + ", not at " + std::to_string(moved)});
  // The base given is where the rest of the verdict reads.
  check = RunTool({"check", "--json", "--base", std::to_string(moved), file});
  EXPECT_NE(check.Out.find("\"base\": " + std::to_string(moved) + ","), std::string::npos) << check.Out;
  EXPECT_NE(check.Out.find("\"members\": 11,"), std::string::npos) << check.Out;
  // At its own base the moved file is the padding; the show itself, read
  // there, is sound.
  check = RunTool({"check", "--base", std::to_string(own), file});
  EXPECT_EQ(check.Status, 1);
  EXPECT_NE(Faults(check).at(0).find(file + ": header: Title: \"\" is not "), std::string::npos) << check.Out;
  EXPECT_EQ(RunTool({"check", "--base", std::to_string(own), SHOW_FILE}).Status, 0);
}

}  // namespace

#include "tests/support/launcher_cases.h"

#include <string.h>

#include <algorithm>
#include <iostream>

#include "memberstore/datafile.h"
#include "platform/platform.h"
#include "tests/support/show.h"

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The reason the runner leaves the row out, or nothing.
bool LeftOut(const LauncherRunner& runner, const std::string& row) {
  auto it = runner.LeftOut.find(row);
  if (it == runner.LeftOut.end()) return false;
  std::cout << "[ left out ] " << runner.Target << ": \"" << row << "\": " << it->second << "\n";
  return true;
}

// The members each mode (launcher/members.h) writes, in the order of the directory.
std::set<std::string> Written(Mode mode) {
  if (mode == FullShow) return std::set<std::string>(ShowOrder.begin(), ShowOrder.end());
  return {"READER.EXE", "CLEAR.COM", "AMB2.COM", "NORMAL.COM", "THICK.COM", "TEXT.PAS", "R7.BIN"};
}

std::map<std::string, Bytes> Files(const std::vector<TestMember>& members,
                                   const std::set<std::string>& names) {
  std::map<std::string, Bytes> files;
  for (const std::string& name : names) files[name] = MemberBytes(members, name);
  return files;
}

std::set<std::string> Names(const std::map<std::string, Bytes>& files) {
  std::set<std::string> names;
  for (auto& [name, bytes] : files) names.insert(name);
  return names;
}

// A command tail and what it chooses.
struct TailCase {
  const char* Name;
  std::string Tail;
  Mode Chosen;
  bool Notice;
  bool Fed = true;
};

// Arguments are runs of characters above 32; the first run "/(C)" (exactly)
// shows the Notice and waits for a line, and counts as an argument.
const TailCase TailCases[] = {
    {"no tail", "", FullShow, false},
    {"a blank", " ", FullShow, false},
    {"blanks and tabs", " \t \t", FullShow, false},
    {"a letter", "x", ReaderOnly, false},
    {"two words", "a b", ReaderOnly, false},
    {"hello world", "hello world", ReaderOnly, false},
    {"a dash", "-", ReaderOnly, false},
    {"two quotes", "\"\"", ReaderOnly, false},
    {"the switch in small letters", "/(c)", ReaderOnly, false},
    {"the switch without its slash", "(C)", ReaderOnly, false},
    {"the switch", "/(C)", ReaderOnly, true},
    {"the switch at the end of input", "/(C)", ReaderOnly, true, false},
    {"the switch, then a word", "/(C) x", ReaderOnly, true},
    {"the switch after a blank", " /(C)", ReaderOnly, true},
    {"the switch between tabs", "\t/(C)\t", ReaderOnly, true},
    {"a word, then the switch", "x /(C)", ReaderOnly, false},
    {"the switch run on", "/(C)x", ReaderOnly, false},
};

// What a run of the whole show or of the reader alone shows on the
// console, the Notice first when it is asked for.
std::string ShowConsole(const LauncherRunner& runner, bool notice) {
  return (notice ? NoticeGlyphs : "") + Waiting + WithLineEnds(Credits, runner.LineEnd);
}

// A failure and where the launcher stops.
struct FailureCase {
  const char* Name;
  Launch Setup;
  int Error;
  std::vector<std::string> Log;  // the programs that ran
  std::set<std::string> Left;    // what stays in the working folder
  const char* Check;             // rows of one check stop at one place, others elsewhere
  bool ConsoleSeen = true;       // the console shows the waiting line and the failure line
};

const std::vector<std::string> AllThree = {"eight", "reader", "82"};

std::vector<FailureCase> FailureCases() {
  return {
      // The launcher opens its own file under one name in the working folder.
      {"the launcher file under another name", {.LauncherName = "other.exe"}, 2, {}, {}, "open"},
      {"started from another folder", {.FromElsewhere = true}, 2, {}, {}, "open"},
      // The header is read in one piece.
      {"the data file ends in its header", {.CutTo = 1000}, ErrorReadShort, {}, {}, "header"},
      {"the data file one byte short of its header",
       {.CutTo = HeaderSize - 1},
       ErrorReadShort,
       {},
       {},
       "header"},
      // A member is written as a new file; what is in the way and read-only
      // stays as it was, and so do the members written before.
      {"a read-only file in the way of a member",
       {.Planted = {{"AMB2.COM", "keep", true}}},
       5,
       {},
       {"READER.EXE", "CLEAR.COM", "AMB2.COM"},
       "create"},
      // What was written so far stays.
      {"the disk fills while a picture is written",
       {.SmallDisk = true},
       ErrorWriteShort,
       {},
       {"READER.EXE", "CLEAR.COM", "AMB2.COM", "NORMAL.COM", "THICK.COM", "EIGHT.EXE", "82.EXE", "CHICK.LBM"},
       "write"},
      // A member missing from the data file is skipped; its removal fails
      // after the programs ran, before the credits, and the files later on
      // the removal list stay.
      {"a member missing: its removal fails after the programs",
       {.LeaveOut = {"TEXT.PAS"}},
       2,
       AllThree,
       {"CHICK.LBM", "L3.LBM", "CLEAR.COM", "THICK.COM", "NORMAL.COM", "AMB2.COM", "R7.BIN"},
       "remove"},
      // A member missing with a file of the user's under its name: the name
      // is not there all the same, and the user's file is neither started
      // nor removed.
      {"a program missing, a program of the user's under its name",
       {.LeaveOut = {"EIGHT.EXE"}, .Planted = {{.Name = "eight.exe", .Bytes = "", .Program = true}}},
       2,
       {"reader", "82"},
       {"eight.exe", "READER.EXE", "82.EXE", "R7.BIN", "CHICK.LBM", "L3.LBM", "CLEAR.COM", "THICK.COM", "AMB2.COM",
        "NORMAL.COM", "TEXT.PAS"},
       "remove"},
      {"a member missing, a file of the user's under its name",
       {.LeaveOut = {"TEXT.PAS"}, .Planted = {{"text.pas", "the user's own text\n"}}},
       2,
       AllThree,
       {"text.pas", "CHICK.LBM", "L3.LBM", "CLEAR.COM", "THICK.COM", "NORMAL.COM", "AMB2.COM", "R7.BIN"},
       "remove"},
      {"the reader alone, the reader missing, a reader of the user's under its name",
       {.Tail = "x", .LeaveOut = {"READER.EXE"}, .Planted = {{.Name = "reader.exe", .Bytes = "", .Program = true}}},
       2,
       {},
       {"reader.exe", "CLEAR.COM", "AMB2.COM", "NORMAL.COM", "THICK.COM", "TEXT.PAS", "R7.BIN"},
       "remove"},
      // A program that cannot be started: the others run, then its removal,
      // the first, fails.
      {"a program missing: the others run",
       {.LeaveOut = {"EIGHT.EXE"}},
       2,
       {"reader", "82"},
       {"READER.EXE", "82.EXE", "R7.BIN", "CHICK.LBM", "L3.LBM", "CLEAR.COM", "THICK.COM", "AMB2.COM",
        "NORMAL.COM", "TEXT.PAS"},
       "remove"},
      {"a helper missing: the removal stops there",
       {.LeaveOut = {"NORMAL.COM"}},
       2,
       AllThree,
       {"AMB2.COM", "R7.BIN", "CHICK.LBM", "L3.LBM"},
       "remove"},
      // The waiting line goes out before the first member is written.
      {"a console that takes nothing", {.ConsoleFull = true}, ErrorWriteShort, {}, {}, "console", false},
  };
}

}  // namespace

std::string Upper(std::string name) {
  for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return name;
}

std::string WithLineEnds(const std::string& text, const std::string& lineEnd) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += lineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<TestMember> ShowMembers(const LauncherRunner& runner, const std::vector<std::string>& leaveOut,
                                    bool readsLine, bool bigPicture) {
  std::vector<TestMember> members;
  uint8_t index = 0;
  for (const std::string& file : ShowOrder) {
    uint8_t seed = index++;
    if (Contains(leaveOut, file)) continue;
    Bytes bytes = IsStarted(file)
                      ? runner.Program(file, readsLine && file == "READER.EXE")
                      : Pattern(bigPicture && file == "CHICK.LBM" ? BigMemberSize : MemberSize, seed);
    if (bytes.empty()) ADD_FAILURE() << runner.Target << ": no program for " << file;
    members.push_back(MemberOfFile(file, std::move(bytes)));
  }
  return members;
}

Bytes LauncherFile(const LauncherRunner& runner, const std::vector<TestMember>& members) {
  Bytes file = BuildLauncherFile(runner.Base, members);
  Bytes image = ReadFile(runner.Image);
  EXPECT_FALSE(image.empty()) << runner.Image;
  EXPECT_LE(image.size(), static_cast<size_t>(runner.Base)) << runner.Image;
  std::copy(image.begin(), image.begin() + static_cast<long>(std::min(image.size(), file.size())),
            file.begin());
  return file;
}

std::string MakeShow(const LauncherRunner& runner, const std::vector<TestMember>& members,
                     const std::string& name) {
  std::string folder = MakeFolder();
  WriteFile(folder + "/" + (name.empty() ? runner.LauncherName : name), LauncherFile(runner, members), 0755);
  return folder;
}

PreparedLaunch Prepare(const LauncherRunner& runner, const Launch& launch) {
  PreparedLaunch prepared{
      launch, ShowMembers(runner, launch.LeaveOut, launch.ReaderReadsLine, launch.SmallDisk), {}};
  prepared.File = LauncherFile(runner, prepared.Members);
  for (PlantedFile& planted : prepared.Setup.Planted) {
    if (!planted.Program) continue;
    Bytes program = runner.Program(Upper(planted.Name), false);
    planted.Bytes.assign(program.begin(), program.end());
  }
  if (launch.CutTo >= 0) prepared.File.resize(static_cast<size_t>(runner.Base + launch.CutTo));
  return prepared;
}

void CheckTailCases(const LauncherRunner& runner) {
  std::vector<const TailCase*> rows;
  std::vector<PreparedLaunch> launches;
  for (const TailCase& c : TailCases) {
    if (LeftOut(runner, c.Name)) continue;
    rows.push_back(&c);
    launches.push_back(Prepare(runner, {.Tail = c.Tail, .Fed = c.Fed}));
  }
  std::vector<Outcome> outcomes = runner.Run(launches);
  ASSERT_EQ(outcomes.size(), rows.size());
  for (size_t i = 0; i < rows.size(); i++) {
    const TailCase& c = *rows[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE(runner.Target + ": " + c.Name + " (" + testing::PrintToString(c.Tail) + ")");
    EXPECT_EQ(o.Status, 0);
    EXPECT_FALSE(o.Failure.Found);
    // Nothing of the launcher runs on after the credits.
    if (o.WriteOpenError) {
      EXPECT_EQ(*o.WriteOpenError, 0) << strerror(*o.WriteOpenError);
    }
    // Written before the first start, started in order, removed after the
    // last; the pictures stay.
    std::vector<std::string> log = c.Chosen == FullShow ? AllThree : std::vector<std::string>{"reader"};
    EXPECT_EQ(o.Log, log);
    std::set<std::string> found = Written(c.Chosen);
    found.insert(runner.LauncherName);
    for (const std::set<std::string>& names : o.Found) {
      EXPECT_EQ(names, found);
    }
    EXPECT_EQ(o.Found.size(), log.size());
    std::set<std::string> pictures;
    if (c.Chosen == FullShow) pictures = {"CHICK.LBM", "L3.LBM"};
    EXPECT_EQ(o.Left, Files(launches[i].Members, pictures));
    if (o.Console) {
      EXPECT_EQ(*o.Console, ShowConsole(runner, c.Notice));
    }
    if (o.NoticeShown) {
      EXPECT_EQ(*o.NoticeShown, c.Notice);
    }
    EXPECT_TRUE(o.Console || o.NoticeShown) << "the runner tells nothing of the Notice";
  }
}

void CheckLineCases(const LauncherRunner& runner) {
  // The switch reads one line, to its end; the programs that follow read
  // from the line after it.
  const char* row = "the switch takes one line";
  if (LeftOut(runner, row)) return;
  std::vector<Outcome> outcomes =
      runner.Run({Prepare(runner, {.Tail = "/(C)", .Input = "first\nsecond\n", .ReaderReadsLine = true})});
  ASSERT_EQ(outcomes.size(), 1u);
  SCOPED_TRACE(runner.Target + ": " + row);
  EXPECT_EQ(outcomes[0].Status, 0);
  EXPECT_EQ(outcomes[0].Log, std::vector<std::string>{"reader got second"});
  EXPECT_EQ(outcomes[0].Left, (std::map<std::string, Bytes>{}));
}

void CheckFailureCases(const LauncherRunner& runner) {
  std::vector<FailureCase> cases = FailureCases();
  std::vector<const FailureCase*> rows;
  std::vector<PreparedLaunch> launches;
  for (const FailureCase& c : cases) {
    if (LeftOut(runner, c.Name)) continue;
    rows.push_back(&c);
    launches.push_back(Prepare(runner, c.Setup));
  }
  std::vector<Outcome> outcomes = runner.Run(launches);
  ASSERT_EQ(outcomes.size(), rows.size());
  std::map<std::string, std::set<std::string>> placesOfCheck;
  for (size_t i = 0; i < rows.size(); i++) {
    const FailureCase& c = *rows[i];
    const Outcome& o = outcomes[i];
    SCOPED_TRACE(runner.Target + ": " + c.Name);
    EXPECT_EQ(o.Status, c.Error) << "128 + N: ended by signal N";
    EXPECT_EQ(o.Log, c.Log);
    // Nor after the failure line.
    if (o.WriteOpenError) {
      EXPECT_EQ(*o.WriteOpenError, 0) << strerror(*o.WriteOpenError);
    }
    auto asShown = [&](const std::string& name) { return runner.UpperCaseFolder ? Upper(name) : name; };
    std::set<std::string> left;
    for (const std::string& name : c.Left) left.insert(asShown(name));
    EXPECT_EQ(Names(o.Left), left);
    // What stays is as it was written: the planted file untouched, the
    // members whole, the one cut short a beginning of its bytes.
    const std::vector<PlantedFile>& plantedFiles = launches[i].Setup.Planted;
    for (auto& [name, bytes] : o.Left) {
      SCOPED_TRACE(name);
      auto planted = std::find_if(plantedFiles.begin(), plantedFiles.end(),
                                  [&](const PlantedFile& p) { return asShown(p.Name) == name; });
      Bytes member = MemberBytes(launches[i].Members, name);
      if (planted != plantedFiles.end()) {
        EXPECT_EQ(bytes, TextBytes(planted->Bytes));
      } else if (c.Setup.SmallDisk && name == "CHICK.LBM") {
        EXPECT_GT(bytes.size(), 0u);
        EXPECT_LT(bytes.size(), member.size());
        if (runner.DiskFullWritten != 0) {
          EXPECT_EQ(bytes.size(), runner.DiskFullWritten);
        }
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), member.begin()));
      } else {
        EXPECT_EQ(bytes, member);
      }
    }
    if (!c.ConsoleSeen) continue;
    // Every row is judged, not only those up to the first that fails.
    if (!o.Failure.Found) {
      ADD_FAILURE() << "no failure line: " << (o.Console ? *o.Console : "");
      continue;
    }
    EXPECT_EQ(o.Failure.Error, c.Error);
    placesOfCheck[c.Check].insert(o.Failure.Place);
    if (o.Console) {
      EXPECT_EQ(*o.Console, Waiting + FailureText(c.Error, o.Failure.Place));
    }
  }
  // The place tells the check that failed: one place for each check, and
  // none shared by two.
  std::set<std::string> all;
  for (auto& [check, places] : placesOfCheck) {
    EXPECT_EQ(places.size(), 1u) << runner.Target << ": the check " << check << " fails at "
                                 << testing::PrintToString(places);
    all.insert(places.begin(), places.end());
  }
  EXPECT_EQ(all.size(), placesOfCheck.size()) << runner.Target << ": two checks fail at one place";
}

void CheckLeftOutRowsExist(const LauncherRunner& runner) {
  std::set<std::string> rows = {"the switch takes one line", "the signals of a parent that ignores some"};
  for (const TailCase& c : TailCases) rows.insert(c.Name);
  for (const FailureCase& c : FailureCases()) rows.insert(c.Name);
  for (auto& [row, reason] : runner.LeftOut) EXPECT_EQ(rows.count(row), 1u) << runner.Target << ": " << row;
}

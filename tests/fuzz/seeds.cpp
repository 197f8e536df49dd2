// Writes the seed corpora of the fuzz targets into FOLDER/memberstore and
// FOLDER/tool: the show's data file, a small show, an empty header, and the
// broken headers a reader must refuse or survive. Each seed is laid out as
// its target reads it: for memberstore_fuzz the request name's length and
// bytes, two bytes of DataFileBase, then the launcher file; for tool_fuzz a
// byte of flags (the base given), the two bytes of base, then the file.
//
// And those of the sample issue's targets, from its members: FOLDER/picture
// the two pictures as they are, FOLDER/reader its R7.BIN and note laid out
// as reader_fuzz reads them, with steps that page, open the note and change
// the screen's size.
//
//   fuzz_seeds FOLDER R7.BIN TEXT.PAS CHICK.LBM L3.LBM
#include <stdio.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "memberstore/datafile.h"
#include "tests/support/datafile.h"
#include "tests/support/files.h"
#include "tests/support/show.h"

namespace {

std::string Folder;

void Seed(const std::string& name, const std::string& request, int32_t base, const Bytes& file) {
  Bytes seed;
  seed.push_back(static_cast<uint8_t>(request.size()));
  seed.insert(seed.end(), request.begin(), request.end());
  seed.push_back(static_cast<uint8_t>(base));
  seed.push_back(static_cast<uint8_t>(base >> 8));
  seed.insert(seed.end(), file.begin(), file.end());
  WriteFile(Folder + "/memberstore/" + name, seed);
  Bytes tool = {1, static_cast<uint8_t>(base), static_cast<uint8_t>(base >> 8)};
  tool.insert(tool.end(), file.begin(), file.end());
  WriteFile(Folder + "/tool/" + name, tool);
}

// The show's directory: names, offsets and sizes of the data file of the
// original build.
std::vector<TestMember> Show() { return OriginalLayoutMembers(); }

std::vector<TestMember> SmallShow() {
  std::vector<TestMember> members;
  uint8_t seed = 1;
  for (const std::string& file : ShowOrder) {
    members.push_back(MemberOfFile(file, Pattern(24u + seed * 5u, seed)));
    seed++;
  }
  return members;
}

// A reader_fuzz seed: the screen's size, the note, `steps`, then the
// records.
void ReaderSeed(const std::string& name, uint8_t columns, uint8_t rows, const Bytes& note, const Bytes& steps,
                const Bytes& records) {
  Bytes seed = {static_cast<uint8_t>(columns - 1), static_cast<uint8_t>(rows - 3),
                static_cast<uint8_t>(note.size()), static_cast<uint8_t>(note.size() >> 8)};
  seed.insert(seed.end(), note.begin(), note.end());
  seed.push_back(static_cast<uint8_t>(steps.size()));
  seed.insert(seed.end(), steps.begin(), steps.end());
  seed.insert(seed.end(), records.begin(), records.end());
  WriteFile(Folder + "/reader/" + name, seed);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: fuzz_seeds FOLDER R7.BIN TEXT.PAS CHICK.LBM L3.LBM\n");
    return 2;
  }
  Folder = argv[1];

  WriteFile(Folder + "/picture/chick", ReadFile(argv[4]));
  WriteFile(Folder + "/picture/l3", ReadFile(argv[5]));
  Bytes records = ReadFile(argv[2]);
  Bytes note = ReadFile(argv[3]);
  // Keys by number (2 Down, 4 Page Down, 5 Home, 6 End, 7 Esc or q, 8 the
  // note); 10 and the two bytes after it: a new size.
  ReaderSeed("show", 80, 25, note, {4, 4, 4, 2, 2, 10, 39, 12, 8, 4, 7, 10, 119, 37, 6, 5}, records);
  ReaderSeed("narrow", 40, 15, note, {6, 8, 6, 10, 19, 3, 7, 2}, records);
  ReaderSeed("empty", 80, 25, {}, {4, 8, 4}, {});
  // A word found and marked, at 40 columns: "/", "issue", Enter, then f.
  ReaderSeed("find", 40, 15, note, {14, '/', 14, 'i', 14, 's', 14, 's', 14, 'u', 14, 'e', 14, '\r', 14, 'f'},
             records);

  Seed("show", "Reader.exe", 0, BuildLauncherFile(0, Show()));
  Seed("small-show", "r7.bin", 7, BuildLauncherFile(7, SmallShow()));
  Seed("empty-header", "clear.com", 0, BuildLauncherFile(0, {}));
  Bytes cut = BuildLauncherFile(0, SmallShow());
  cut.resize(1000);
  Seed("cut-header", "text.pas", 0, cut);
  Bytes cutMember = BuildLauncherFile(0, SmallShow());
  cutMember.resize(cutMember.size() - 10);
  Seed("cut-member", "text.pas", 0, cutMember);
  Seed("count-101", "a.b", 0,
       BuildLauncherFile(0, {{"A", "B", Pattern(3, 1), std::nullopt, std::nullopt}}, 101));
  Seed("count-past-entries", "a.b", 0,
       BuildLauncherFile(0,
                         {{"X", "Y", Pattern(3, 1), std::nullopt, std::nullopt},
                          {"A", "B", Pattern(3, 2), std::nullopt, std::nullopt}},
                         1));
  Seed("negative-offset", "a.b", 0, BuildLauncherFile(0, {{"A", "B", {}, -5, 3}}));
  Seed("negative-size", "a.b", 0, BuildLauncherFile(0, {{"A", "B", Pattern(3, 1), std::nullopt, -1}}));
  Seed("high-bit-offset", "a.b", 0, BuildLauncherFile(0, {{"A", "B", {}, INT32_MIN, 3}}));
  Seed("past-the-end", "a.b", 0, BuildLauncherFile(0, {{"A", "B", Pattern(3, 1), std::nullopt, 5000}}));
  Seed("duplicates", "a.b", 0,
       BuildLauncherFile(0, {{"A", "B", Pattern(5, 1), std::nullopt, std::nullopt},
                             {"A", "B", Pattern(9, 2), std::nullopt, std::nullopt}}));
  Seed("lower-case-entry", "a.b", 0,
       BuildLauncherFile(0, {{"a", "b", Pattern(3, 1), std::nullopt, std::nullopt}}));
  Seed("size-0", "a.b", 0, BuildLauncherFile(0, {{"A", "B", {}, std::nullopt, 0}}));
  Seed("two-pieces", "longstemname.b.c", 0,
       BuildLauncherFile(0, {{"LONGSTEM", "B.C", Pattern(1025, 1), std::nullopt, std::nullopt}}));
  Seed("no-dot", "extra", 0, BuildLauncherFile(0, {{"", "EXT", Pattern(4, 1), std::nullopt, std::nullopt}}));
  Bytes longName = BuildLauncherFile(0, {{"A", "B", Pattern(3, 1), std::nullopt, std::nullopt}});
  longName[EntriesField + EntryNameField] = 200;  // a length byte past the field
  Seed("name-length-past-field", "a.b", 0, longName);
  return 0;
}

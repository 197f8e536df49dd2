// The show as the tests know it, once for every suite: its members in the
// order of the data file's directory and the programs among them, both
// taken from the launcher's own table (launcher/members.h), the layout of
// the original build's data file, and the credits.
#ifndef TESTS_SUPPORT_SHOW_H
#define TESTS_SUPPORT_SHOW_H

#include <stdint.h>

#include <string>
#include <vector>

#include "launcher/members.h"
#include "memberstore/membername.h"

// The file name the member store writes the request `name` under.
inline std::string MemberFile(const char* name) {
  std::string file = name;
  for (char& c : file) c = static_cast<char>(UpperCaseLetter(static_cast<uint8_t>(c)));
  return file;
}

// The members in the order of the directory, each under the name the member
// store writes it under.
inline const std::vector<std::string> ShowOrder = [] {
  std::vector<std::string> order;
  for (int32_t i = 0; i < ShowDirectoryCount; i++) order.push_back(MemberFile(FileNames[ShowDirectory[i]]));
  return order;
}();

// The members a full show starts, in the order it starts them.
inline const std::vector<std::string> ShowStarted = [] {
  std::vector<std::string> started;
  for (int32_t i = 0; i < FullShowPrograms.Count; i++) started.push_back(MemberFile(NameOf(FullShowPrograms, i)));
  return started;
}();

// Whether a full show starts the member `file`.
inline bool IsStarted(const std::string& file) {
  for (const std::string& started : ShowStarted) {
    if (started == file) return true;
  }
  return false;
}

// The members that are programs (.EXE and .COM, as the build packs them):
// the three the launcher starts and the reader's four helpers.
inline const std::vector<std::string> ShowPrograms = [] {
  std::vector<std::string> programs;
  for (const std::string& file : ShowOrder) {
    std::string ext = file.substr(file.size() < 4 ? 0 : file.size() - 4);
    if (ext == ".EXE" || ext == ".COM") programs.push_back(file);
  }
  return programs;
}();

// An entry of the original build's directory: the member's file name, its
// offset in the data file and its size.
struct OriginalEntry {
  const char* File;
  int32_t Offset;
  int32_t Size;
};

// The original build's directory, in ShowOrder: the 9008 bytes after the
// header belong to no entry, the members follow back to back, and the data
// file is OriginalDataFileSize bytes long.
inline const OriginalEntry OriginalLayout[] = {
    {"READER.EXE", 11445, 12195}, {"EIGHT.EXE", 23640, 13505},  {"82.EXE", 37145, 13425},
    {"R7.BIN", 50570, 59280},     {"CHICK.LBM", 109850, 61902}, {"L3.LBM", 171752, 8128},
    {"CLEAR.COM", 179880, 2240},  {"THICK.COM", 182120, 2756},  {"AMB2.COM", 184876, 5539},
    {"NORMAL.COM", 190415, 3096}, {"TEXT.PAS", 193511, 1430},
};
inline constexpr int32_t OriginalDataFileSize = 194941;

// The four credit lines, without the status prefix.
inline const std::string CreditLines[] = {
    "vorne programmed that.. i'm vorne.... i SUCK...",
    "h4rlowen did the art.. i'm not h4rlowen.... he's cool...",
    "no one would help me out with any fucking ansi..",
    "thanks for reading.. now go make an issue of your own.",
};

// What the launcher writes after the waiting line on a console that is no
// terminal: the four credit lines, the third followed by an empty line, the
// last without a line end.
inline const std::string Credits = ".[k3] " + CreditLines[0] + "\n.[k3] " + CreditLines[1] + "\n.[k3] " +
                                   CreditLines[2] + "\n\n.[k3] " + CreditLines[3];

// The waiting line, without a line end: the first thing the launcher writes
// when it runs the show.
inline const std::string Waiting = ".[k3] wait...";

// The Notice as a console that draws code page 437 shows it, in UTF-8:
// ESC and 26 as arrows, 0xE1 as sharp s; CR and LF act.
inline const std::string NoticeGlyphs =
    "\u2190[2JFerrolith V0.00\u00df\r\nKordwain All-In-1 member store for disk issues.\r\n"
    "Copy it, share it.\r\n\u2192";

// The Notice's first line in those glyphs, without its line end: what a
// console that writes sequences of its own between the lines shows whole.
inline const std::string NoticeFirstLine = NoticeGlyphs.substr(0, NoticeGlyphs.find("\r\n"));

#endif

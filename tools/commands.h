// The tool's commands as a library: list's table and JSON, extract and
// pack. The command line (ferrolith.cpp) and the tests call them.
#ifndef TOOLS_COMMANDS_H
#define TOOLS_COMMANDS_H

#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/launcherfile.h"
#include "tools/verdict.h"

namespace ferrolith {

// Writes the directory as `verdict` (Judge's, on `file`) sees it, as a
// table and as one JSON document; with `sha256` each member's SHA-256 too
// (null or dashes for one outside the file).
void WriteTable(std::ostream& out, const LauncherFile& file, const Verdict& verdict, bool sha256 = false);
void WriteJson(std::ostream& out, const LauncherFile& file, const Verdict& verdict, bool sha256 = false);

// One file's listing as list prints it, the table or the JSON document,
// made whole before it is printed (a file refused half way leaves no half
// document); the progress of hashing is shown meanwhile and cleared before
// it returns.
std::string Listing(const LauncherFile& file, bool json, bool sha256);

// A file's verdict as one JSON document: sound or not, where the data file
// is, why the launcher stops on it, and each fault (where, the field, the
// line check prints).
void WriteVerdictJson(std::ostream& out, const LauncherFile& file, const Verdict& verdict);

// The JSON element of a file that could not be judged: its name and why.
void WriteErrorJson(std::ostream& out, const std::string& path, const std::string& what);

// `text` as a JSON string literal of ASCII; each byte stands for the
// character of the same number (U+0000 to U+00FF), so the bytes can be
// recovered exactly.
std::string JsonString(const std::string& text);

// What the launcher does with this file, step by step, in both modes and
// with "/(C)": the members it writes (name, size), the programs it starts,
// the files it removes, and where and with which error number it stops.
void WriteExplanation(std::ostream& out, const LauncherFile& file, const Verdict& verdict);

struct ExtractOptions {
  std::string Directory = ".";
  bool Force = false;
  bool Verbose = false;
  bool Quiet = false;
  // Write the one member named to `log` instead of a file.
  bool ToStdout = false;
};

// Writes the members named in `names` (all when empty; matched ignoring
// ASCII case against NAME.EXT) into the directory, each under a temporary
// name renamed into place when complete. A file the launcher would stop on
// is refused as a whole unless Force. A member with an unsafe name, one
// outside the file, or one whose name exists (without Force; with it, never
// a device, FIFO, socket or directory) is refused with a line on `errors`;
// the others are written. Of entries with the same name the later one is
// written, as the launcher leaves it. Returns the exit status: 0 when all
// were written, 1 otherwise. `log` gets the base and each name written when
// Verbose, or the member's bytes with ToStdout.
int Extract(const LauncherFile& file, const std::vector<std::string>& names, const ExtractOptions& options,
            std::ostream& log, std::ostream& errors);

struct PackOptions {
  std::string Output;
  // The image: `Image` when set (a carried one), else the file `Launcher`.
  const LauncherImage* Image = nullptr;
  std::string Launcher;
  // The base; required with a `Launcher` file that is not a carried image.
  int32_t Base = 0;
  bool BaseGiven = false;
  bool HaveBanner = false;
  std::string Banner;
  // Pack a set that lacks members the launcher asks for.
  bool Partial = false;
  // Write what would otherwise be refused: an output name the launcher
  // does not open, a folder whose files the show would replace, programs
  // for another system; and replace a symbolic link at Output (the link,
  // not what it points to).
  bool Force = false;
  // No notes (a member the launcher never asks for, the output left out).
  bool Quiet = false;
  // Said after programs plainly not for the launcher's system are refused:
  // where programs for it come from.
  std::string ForeignHint;
  std::vector<std::string> Files;
};

// What a pack wrote: the carried target ("" for an image of one's own), the
// base, the member count and the output's size.
struct PackResult {
  std::string Target;
  int32_t Base = 0;
  int32_t Members = 0;
  int64_t Size = 0;
};

// The number of single-character edits (a swap of neighbours counting as
// one) that turn `a` into `b`: how far a name typed is from one meant.
size_t TypingDistance(const std::string& a, const std::string& b);

// Writes a launcher file: the launcher image padded with zero bytes to the
// base, then a data file carrying each file as a member named after it
// (upper case, 8.3), back to back in argument order, copied in pieces.
// Nothing is written when a name, a file or the set is refused; a missing
// member is named on `errors` first. Unless Force it refuses an output the
// launcher would not open itself under, one in a folder that holds files
// the show would replace or delete (or members being packed), and started
// programs plainly not for the launcher's system. The output itself is
// left out of the members. `images` are the carried ones: a Launcher file
// equal to one of them takes its base.
PackResult Pack(const PackOptions& options, const std::vector<LauncherImage>& images, std::ostream& errors);

}  // namespace ferrolith

#endif

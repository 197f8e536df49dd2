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
  // Replace a symbolic link at Output (the link, not what it points to).
  bool Force = false;
  std::vector<std::string> Files;
};

// Writes a launcher file: the launcher image padded with zero bytes to the
// base, then a data file carrying each file as a member named after it
// (upper case, 8.3), back to back in argument order, copied in pieces.
// Nothing is written when a name, a file or the set is refused; a missing
// member is named on `errors` first. `images` are the carried ones: a
// Launcher file equal to one of them takes its base.
void Pack(const PackOptions& options, const std::vector<LauncherImage>& images, std::ostream& errors);

}  // namespace ferrolith

#endif

// `ferrolith web`: a DOS launcher file made into a web page that plays it
// in DOSBox compiled to WebAssembly (the npm package emulators), offline:
// a folder for a static server, or one self-contained HTML file.
#ifndef TOOLS_WEB_H
#define TOOLS_WEB_H

#include <stdint.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/launcherfile.h"

namespace ferrolith {

// A file the page is made of that the tool carries (tools/web/), written
// into web_assets.cpp at build time: its name, and the bytes.
struct WebAsset {
  const char* Name;
  const char* Field;
  const uint8_t* Bytes;
  size_t Size;
};
const std::vector<WebAsset>& WebAssets();

// The version of the npm package emulators that the tool fetches and
// pins (tools/web/package-lock.json).
extern const char* const PinnedEmulatorVersion;

struct WebOptions {
  std::string File;      // the DOS launcher file to play
  std::string Output;    // the folder to write, or the HTML file with Single
  bool Single = false;   // one self-contained HTML file instead of a folder
  bool Notice = false;   // start the launcher with "/(C)"
  bool Force = false;    // play a file check finds unsound; replace OUT
  std::string Emulator;  // the emulator's folder; empty: the tool's cache
};

struct WebResult {
  std::string Emulator;  // where the emulator's files came from
  std::string Version;   // the emulator's version
  int64_t Size = 0;      // bytes written: the folder's files or the one file
};

// Writes the page for options.File at options.Output. Refused with a
// ToolError, nothing written: a file that is not a DOS launcher file
// (naming the target it is for), one `check` judges unsound (unless
// Force), an emulator folder without the emulator's files, or none at all
// (no Emulator given and none cached, nor npm to fetch it), an Output that
// exists and is not empty (unless Force). Notes (the fetch) go to `notes`.
WebResult WriteWebPage(const WebOptions& options, const std::vector<LauncherImage>& images, std::ostream& notes);

// The folder the pinned emulator is fetched into: $XDG_CACHE_HOME or
// ~/.cache, then ferrolith/emulators-VERSION.
std::string EmulatorCache();

}  // namespace ferrolith

#endif

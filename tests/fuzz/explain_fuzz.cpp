// libFuzzer target: check --explain against the real launch sequence, both
// played over the same arbitrary launcher file: the launcher's own
// RunLaunchSequence through the in-memory platform, in the full show and
// with an argument.
//
// Input: one byte of switches (bit 0: a base is given; bit 1: judged with
// --partial), two bytes of that base, then the file, which the tool reads
// as tolvreen.exe. The launcher here is one built with base 0, where the
// seeds hold their headers. Where the tool reads the data file where that
// launcher does, each mode's part of the explanation must stop with the launcher's
// error number, or run to its end as the launcher does, and its last line
// must say the same of both modes.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "launcher/base.h"
#include "launcher/launcher.h"
#include "tests/fake/fake_platform.h"
#include "tests/fuzz/launcher_input.h"
#include "tests/fuzz/scratch.h"
#include "tools/commands.h"
#include "tools/launcherfile.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "explain_fuzz: %s\n", what.c_str());
  abort();
}

// The error number the launcher ends with in a mode, 0 when it runs to its
// end.
int32_t Launch(const std::vector<uint8_t>& file, const std::vector<std::string>& arguments) {
  FakeReset();
  Fake.Files["tolvreen.exe"] = file;
  Fake.CommandLine = arguments;
  FakeOutcome outcome = FakeRun([] { RunLaunchSequence(); });
  if (outcome.Stopped) return outcome.Error;
  if (!outcome.Exited || outcome.Status != 0) Fail("the launcher neither stops nor ends with 0");
  return 0;
}

// The error number a mode's part of the explanation stops with, 0 when it
// says the mode runs to its end.
int32_t Said(const std::string& part) {
  size_t at = part.find("stops with Runtime error ");
  if (at == std::string::npos) return 0;
  return std::atoi(part.c_str() + at + 25);
}

// The file the input is written to under the launcher's name, in a folder
// of this process's own (on a memory file system where there is one): kept
// open, emptied and written again for each input, and removed with its
// folder at exit.
struct LauncherFileOnDisk {
  std::string Folder;
  std::string Path;
  int Fd = -1;
};

const LauncherFileOnDisk& OnDisk() {
  // Never destroyed, so the removal at exit still has its names.
  static const LauncherFileOnDisk* made = [] {
    std::string folder = ScratchFolder("explain_fuzz");
    if (folder.empty()) Fail("no folder for the file");
    LauncherFileOnDisk* file = new LauncherFileOnDisk;
    file->Folder = folder;
    file->Path = file->Folder + "/tolvreen.exe";
    file->Fd = open(file->Path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file->Fd < 0) Fail("cannot make the file");
    atexit([] {
      unlink(OnDisk().Path.c_str());
      rmdir(OnDisk().Folder.c_str());
    });
    return file;
  }();
  return *made;
}

void WriteFile(const std::vector<uint8_t>& bytes) {
  const LauncherFileOnDisk& file = OnDisk();
  if (ftruncate(file.Fd, 0) != 0 ||
      (!bytes.empty() && pwrite(file.Fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())))
    Fail("cannot write the file");
}

}  // namespace

// The base of the launcher played here.
extern const int32_t ImageDataFileBase = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LauncherInput input;
  // The file is read under the launcher's name, from the folder below.
  if (!ReadLauncherInput(data, size, &input, false)) return 0;
  const std::vector<uint8_t>& file = input.File;
  const std::string& path = OnDisk().Path;
  WriteFile(file);

  std::ostringstream text;
  try {
    ferrolith::LauncherFile located = ferrolith::OpenLauncherFile(path, input.Base, input.BaseGiven);
    ferrolith::Verdict verdict = ferrolith::Judge(located, (input.Switches & 2) != 0);
    ferrolith::WriteExplanation(text, located, verdict);
    if (located.Base != ImageDataFileBase) return 0;
  } catch (const ferrolith::ToolError&) {
    return 0;
  }
  std::string explained = text.str();
  size_t full = explained.find("\nfull show"), reader = explained.find("\nreader alone");
  size_t notice = explained.find("\nwith \"/(C)\"");
  if (full == std::string::npos || reader == std::string::npos || notice == std::string::npos || full > reader ||
      reader > notice)
    Fail("an explanation without its parts:\n" + explained);
  int32_t saidFull = Said(explained.substr(full, reader - full));
  int32_t saidReader = Said(explained.substr(reader, notice - reader));
  int32_t fullShow = Launch(file, {});
  int32_t readerAlone = Launch(file, {"x"});
  if (saidFull != fullShow || saidReader != readerAlone) {
    Fail("the explanation says " + std::to_string(saidFull) + " and " + std::to_string(saidReader) +
         ", the launcher ends with " + std::to_string(fullShow) + " and " + std::to_string(readerAlone) + ":\n" +
         explained);
  }
  std::string last = explained.substr(explained.find_last_of('\n', explained.size() - 2) + 1);
  const char* expected = fullShow == 0 && readerAlone == 0 ? "runs this file to its end in both modes"
                         : fullShow == 0                  ? "stops on this file in the reader-alone mode"
                         : readerAlone == 0               ? "stops on this file in the full show"
                                                          : "stops on this file in both modes";
  if (last.find(expected) == std::string::npos) Fail("the last line says otherwise: " + last);
  return 0;
}

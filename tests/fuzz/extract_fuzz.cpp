// libFuzzer target: ferrolith's extract on arbitrary launcher files, into a
// real folder, and the name rules it applies.
//
// Input: as tool_fuzz (one byte of flags: bit 0 the base is given, bit 1
// --force; two bytes of base, little-endian; then the launcher file). The
// members are extracted into SANDBOX/out, where SANDBOX is a fresh folder
// of this process. Nothing may appear anywhere but in SANDBOX/out; there
// only regular files, no temporary file, each under a name the verdict
// found safe, one path component long, holding exactly the member's bytes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "memberstore/datafile.h"
#include "tests/fuzz/launcher_input.h"
#include "tools/commands.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "extract_fuzz: %s\n", what.c_str());
  abort();
}

// A folder of this process's own, on a memory file system where there is
// one, with the output folder in it.
const std::string& Sandbox() {
  // Never destroyed, so the removal at exit still has its name.
  static const std::string* folder = [] {
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/extract-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data()) == nullptr) Fail("cannot make the sandbox");
    std::string* made = new std::string(name.data());
    if (mkdir((*made + "/out").c_str(), 0755) != 0) Fail("cannot make the output folder");
    atexit([] { std::filesystem::remove_all(Sandbox()); });
    return made;
  }();
  return *folder;
}

// The name rules as a plain list of what a written name may not hold and
// what pack would never write:
// told apart from the verdict's own code, so the two keep each other
// honest.
bool PlainlySafe(const std::string& name) {
  if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c == ':' || c <= ' ' || c == 127) return false;
  }
  // pack's 8.3: a stem of 1 to 8 before the first dot, up to 3 after it,
  // no second dot.
  size_t dot = name.find('.');
  std::string before = name.substr(0, dot), after = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (before.empty() || before.size() > 8 || after.size() > 3 || after.find('.') != std::string::npos) {
    return false;
  }
  std::string stem = ferrolith::UpperAscii(before);
  for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
    if (stem == device) return false;
  }
  return !(stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '1' &&
           stem[3] <= '9');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LauncherInput input;
  if (!ReadLauncherInput(data, size, &input)) return 0;
  if (input.Path.empty()) Fail("cannot prepare the in-memory file");
  bool baseGiven = input.BaseGiven;
  bool force = (input.Switches & 2) != 0;
  int32_t base = input.Base;
  const std::vector<uint8_t>& file = input.File;
  const std::string& path = input.Path;
  const std::string& sandbox = Sandbox();
  std::string out = sandbox + "/out";

  // What each name should hold: the later of two entries with one name.
  std::map<std::string, ferrolith::EntryVerdict> expected;
  try {
    ferrolith::LauncherFile located = ferrolith::OpenLauncherFile(path, base, baseGiven);
    if (!located.HeaderComplete()) return 0;
    ferrolith::Verdict verdict = ferrolith::Judge(located, true);
    for (const ferrolith::EntryVerdict& entry : verdict.Entries) {
      if (entry.Unsafe.empty() != PlainlySafe(entry.Name) && entry.Entry.Name.Length <= NameCapacity &&
          entry.Entry.Ext.Length <= ExtCapacity) {
        Fail("the verdict and the name rules differ on \"" + ferrolith::Printable(entry.Name) + "\"");
      }
      expected[entry.Name] = entry;
    }
    ferrolith::ExtractOptions options;
    options.Directory = out;
    options.Force = force;
    options.Quiet = true;
    std::ostringstream log, errors;
    int status = ferrolith::Extract(located, {}, options, log, errors);
    if (status == ferrolith::ExitOk && !errors.str().empty()) Fail("status 0 with errors: " + errors.str());

    for (const auto& item : std::filesystem::directory_iterator(sandbox)) {
      if (item.path().filename() != "out") Fail("written outside the folder: " + item.path().string());
    }
    for (const auto& item : std::filesystem::directory_iterator(out)) {
      std::string name = item.path().filename().string();
      if (!item.is_regular_file() || item.is_symlink()) Fail("not a regular file: " + name);
      auto found = expected.find(name);
      if (found == expected.end()) Fail("a file no entry names: " + ferrolith::Printable(name));
      const ferrolith::EntryVerdict& entry = found->second;
      if (!entry.Unsafe.empty() || entry.Outside)
        Fail("written although refused: " + ferrolith::Printable(name));
      size_t start = static_cast<size_t>(located.Base) + static_cast<size_t>(entry.Entry.Offset);
      std::vector<uint8_t> bytes(
          file.begin() + static_cast<std::ptrdiff_t>(start),
          file.begin() + static_cast<std::ptrdiff_t>(start + static_cast<size_t>(entry.Entry.Size)));
      std::vector<uint8_t> written(static_cast<size_t>(item.file_size()));
      FILE* f = fopen(item.path().c_str(), "rb");
      if (f == nullptr || fread(written.data(), 1, written.size(), f) != written.size())
        Fail("cannot read " + name);
      fclose(f);
      if (written != bytes) Fail("other bytes in " + ferrolith::Printable(name));
    }
  } catch (const ferrolith::ToolError&) {
    // A refusal with a message is a sound answer to a bad file.
  }
  for (const auto& item : std::filesystem::directory_iterator(out)) std::filesystem::remove_all(item.path());
  return 0;
}

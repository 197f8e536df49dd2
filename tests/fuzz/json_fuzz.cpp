// libFuzzer target: both of ferrolith's JSON outputs on arbitrary launcher
// files, check --json (the verdict) and list --json (the directory, with
// each member's SHA-256 where there are a few), and the element of a file
// that cannot be read.
//
// Input: one byte of switches (bit 0: a base is given; bit 1: judged with
// --partial), two bytes of that base, then the file. Every document must be
// one JSON value, whatever bytes the names, the banner, the title, a fault
// or the file's own name hold.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>

#include "tests/fuzz/json.h"
#include "tests/fuzz/launcher_input.h"
#include "tools/commands.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "json_fuzz: %s\n", what.c_str());
  abort();
}

void MustBeJson(const std::string& what, const std::string& text) {
  if (!Json(text).Document()) Fail(what + " is not JSON:\n" + text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LauncherInput input;
  if (!ReadLauncherInput(data, size, &input)) return 0;
  if (input.Path.empty()) Fail("cannot prepare the in-memory file");
  // Any bytes as a file name and as a message.
  std::string bytes(input.File.begin(), input.File.end());
  std::ostringstream error;
  ferrolith::WriteErrorJson(error, bytes, bytes);
  MustBeJson("the element of a file that cannot be read", error.str());
  try {
    ferrolith::LauncherFile located = ferrolith::OpenLauncherFile(input.Path, input.Base, input.BaseGiven);
    // Named by what it holds, as a file on disk may be named.
    located.Path = bytes.substr(0, 64);
    ferrolith::Verdict verdict = ferrolith::Judge(located, (input.Switches & 2) != 0);
    std::ostringstream judged;
    ferrolith::WriteVerdictJson(judged, located, verdict);
    MustBeJson("check --json", judged.str());
    if (!located.HeaderComplete()) return 0;
    // With each member's SHA-256 where there are few members to hash: a
    // piece of memory for each made the run ten times slower.
    std::ostringstream listed;
    bool sha256 = verdict.Entries.size() <= 4;
    ferrolith::WriteJson(listed, located, verdict, sha256);
    MustBeJson(sha256 ? "list --json --sha256" : "list --json", listed.str());
  } catch (const ferrolith::ToolError& refused) {
    std::ostringstream element;
    ferrolith::WriteErrorJson(element, input.Path, refused.what());
    MustBeJson("the element of a file refused", element.str());
  }
  return 0;
}

// libFuzzer target: the launcher's walk over its command tail (the number
// of arguments and the first one) and the "/(C)" switch, through the
// in-memory platform.
//
// Input: one byte, the room the first argument is copied into (0 to 15),
// then the command tail. Arguments are the runs of bytes above 32; the
// count and the first argument, cut to the room, must be those; the Notice
// is shown, and one line read, exactly when the first argument is "/(C)".
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "memberstore/datafile.h"
#include "memberstore/memberstore.h"
#include "platform/platform.h"
#include "tests/fake/fake_platform.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "tail_fuzz: %s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int32_t room = data[0] & 15;
  std::string tail(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> arguments;
  bool inside = false;
  for (char c : tail) {
    bool part = static_cast<uint8_t>(c) > 32;
    if (part && !inside) arguments.emplace_back();
    if (part) arguments.back() += c;
    inside = part;
  }

  FakeReset();
  Fake.CommandLine = {tail};
  Fake.Input = "\n";
  if (CommandArgCount() != static_cast<int32_t>(arguments.size())) Fail("another count of arguments");
  uint8_t first[16 + 1];
  first[room] = 0xA5;
  int32_t length = CommandFirstArg(first, room);
  std::string expected = arguments.empty() ? "" : arguments[0].substr(0, static_cast<size_t>(room));
  if (length != static_cast<int32_t>(expected.size()) ||
      std::string(reinterpret_cast<const char*>(first), static_cast<size_t>(length)) != expected)
    Fail("another first argument");
  if (first[room] != 0xA5) Fail("the first argument written past its room");

  FakeOutcome outcome = FakeRun([] { NoticeSwitch(); });
  if (outcome.Stopped || outcome.Exited) Fail("the switch ended the program");
  bool shown = !arguments.empty() && arguments[0] == "/(C)";
  std::string console = FakeConsoleText();
  std::string notice(reinterpret_cast<const char*>(Notice.Chars), Notice.Length);
  if (shown != (console == notice) || (!shown && !console.empty())) Fail("the Notice shown otherwise than the switch says");
  if (Fake.LinesRead != (shown ? 1 : 0)) Fail("a line read otherwise than the switch says");
  return 0;
}

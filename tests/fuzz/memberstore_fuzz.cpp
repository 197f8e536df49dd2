// libFuzzer target: the member store's ExtractMember on arbitrary bytes,
// through the in-memory platform.
//
// Input: one byte n, then n bytes of request name (any bytes), then two
// bytes (little-endian) choosing DataFileBase from 0 to 63, then the
// launcher file itself. The run must end (a budget of platform calls stands
// for "never spins"), must only ever create the upper-cased request, must
// leave the launcher file as it was, and must agree with a plain model of
// the format on how it ends and what the output holds.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "memberstore/datafile.h"
#include "memberstore/memberstore.h"
#include "platform/platform.h"
#include "tests/fake/fake_platform.h"

namespace {

const char LauncherFileName[] = "tolvreen.exe";
// An error number no platform call returns: the fake gives it to the call
// after the budget, so a copy that does not end shows up as this error.
constexpr int32_t BudgetSpent = 999;

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "memberstore_fuzz: %s\n", what);
  abort();
}

struct Expected {
  int32_t Error = 0;     // 0: returns normally
  bool Created = false;  // the output exists afterwards
  std::vector<uint8_t> Output;
};

// What the format says one ExtractMember call does, read straight from the
// byte layout without the member store's code.
Expected Model(const std::vector<uint8_t>& file, int32_t base, const std::string& request) {
  Expected e;
  if (file.size() < static_cast<size_t>(base) + HeaderSize) {
    e.Error = ErrorReadShort;
    return e;
  }
  const uint8_t* header = file.data() + base;
  std::string upper = request;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  size_t dot = upper.find('.');
  std::string stem = dot == std::string::npos ? "" : upper.substr(0, std::min<size_t>(dot, 8));
  std::string ext = dot == std::string::npos ? upper.substr(0, 3) : upper.substr(dot + 1, 3);
  int32_t count = header[MemberCountField] | header[MemberCountField + 1] << 8;
  if (count > MaxMembers) {
    e.Error = ErrorInvalidData;
    return e;
  }
  for (int32_t i = 0; i < count; i++) {
    const uint8_t* entry = header + EntriesField + EntrySize * i;
    auto text = [](const uint8_t* field, size_t capacity) -> std::string {
      if (field[0] > capacity) return std::string("\0too long", 9);  // equals no request part
      return std::string(reinterpret_cast<const char*>(field + 1), field[0]);
    };
    if (text(entry + EntryNameField, NameCapacity) != stem || text(entry + EntryExtField, ExtCapacity) != ext)
      continue;
    auto le32 = [](const uint8_t* p) {
      return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                  static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    };
    int64_t offset = le32(entry + EntryOffsetField), size = le32(entry + EntrySizeField);
    if (offset < 0 || size < 0) {
      e.Error = ErrorInvalidData;
      return e;
    }
    int64_t start = std::min<int64_t>(base + offset, static_cast<int64_t>(file.size()));
    int64_t end = std::min<int64_t>(base + offset + size, static_cast<int64_t>(file.size()));
    e.Created = true;
    e.Output.assign(file.begin() + start, file.begin() + end);
    if (end - start < size) {
      e.Error = ErrorReadShort;
      return e;
    }
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  size_t nameLength = data[0];
  if (size < 3 + nameLength) return 0;
  std::string request(reinterpret_cast<const char*>(data + 1), nameLength);
  int32_t base = (data[1 + nameLength] | data[2 + nameLength] << 8) & 63;
  std::vector<uint8_t> file(data + 3 + nameLength, data + size);

  FakeReset();
  Fake.Files[LauncherFileName] = file;
  // Each matching entry costs at most six calls and two per 1024-byte piece
  // (every read but the last returns a whole piece); the header costs three
  // and the close one.
  int32_t budget = 4 + MaxMembers * (6 + 2 * static_cast<int32_t>(file.size() / 1024 + 1));
  Fake.FailCall = budget + 1;
  Fake.FailError = BudgetSpent;
  DataFileBase = base;
  CountedText launcherFile = TextOf(LauncherFileName);
  CountedText member{};
  AssignBytes(&member, reinterpret_cast<const uint8_t*>(request.data()),
              static_cast<int32_t>(request.size()));
  FakeOutcome outcome = FakeRun([&] { ExtractMember(launcherFile, member); });

  if (outcome.Stopped && outcome.Error == BudgetSpent) Fail("the extraction does not end");
  if (outcome.Exited) Fail("ExtractMember ended the process");
  if (Fake.Files[LauncherFileName] != file) Fail("the launcher file changed");

  MemberRequest made;
  MakeRequest(member, &made);
  const CountedText& upper = made.Upper;
  std::string output(reinterpret_cast<const char*>(upper.Chars), upper.Length);
  for (const auto& [name, bytes] : Fake.Files) {
    if (name != LauncherFileName && name != output) Fail("a file other than the request was written");
  }
  if (!outcome.Stopped && Fake.OpenHandles != 0) Fail("a file was left open");

  Expected expected = Model(file, base, request);
  if ((outcome.Stopped ? outcome.Error : 0) != expected.Error) Fail("ended otherwise than the format says");
  bool created = Fake.Files.count(output) != 0;
  if (created != expected.Created) Fail("created the output when it should not, or not when it should");
  if (created && Fake.Files[output] != expected.Output) Fail("the output holds other bytes than the member");
  return 0;
}

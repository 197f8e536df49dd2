// Builds launcher files for tests through the format's own definitions: an
// image of filler bytes up to the base, then a header and members laid out
// as the test says.
#ifndef TESTS_SUPPORT_DATAFILE_H
#define TESTS_SUPPORT_DATAFILE_H

#include <stdint.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct TestMember {
  std::string Name;  // entry name, stored as given (no upper-casing)
  std::string Ext;
  std::vector<uint8_t> Bytes;
  std::optional<int32_t> Offset = std::nullopt;  // data-file offset; none: after the previous member
  std::optional<int32_t> Size = std::nullopt;    // entry size; none: the length of Bytes
};

// The whole launcher file: `base` filler bytes, the header with `count`
// used entries (default: all of `members`), the members' bytes.
std::vector<uint8_t> BuildLauncherFile(int32_t base, const std::vector<TestMember>& members,
                                       int32_t count = -1);

// A member named by its file name: "R7.BIN" is name R7, extension BIN.
TestMember MemberOfFile(const std::string& file, std::vector<uint8_t> bytes);

// What a member holds, chosen by the test: the member's file name, its
// size and its place in the directory (0 for the first).
using MemberContent = std::function<std::vector<uint8_t>(const std::string& file, int32_t size, int index)>;

// The members at the offsets and sizes of the original build's
// directory (tests/support/show.h); without `content` member i holds
// Pattern(size, i).
std::vector<TestMember> OriginalLayoutMembers(const MemberContent& content = nullptr);

// The members of a small show in the order of the directory: each
// program (ShowPrograms) holds program(file), every other member i holds
// Pattern(dataSize, i).
std::vector<TestMember> SmallShowMembers(const std::function<std::string(const std::string& file)>& program,
                                         size_t dataSize);

// The bytes of the member with file name `file`; none when there is none.
std::vector<uint8_t> MemberBytes(const std::vector<TestMember>& members, const std::string& file);

// `n` bytes that differ from member to member: byte i is (seed + i * 7) & 255.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed);

#endif

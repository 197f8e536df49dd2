#include "tests/support/datafile.h"

#include <algorithm>

#include "memberstore/datafile.h"
#include "tests/support/show.h"

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; i++) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

TestMember MemberOfFile(const std::string& file, std::vector<uint8_t> bytes) {
  size_t dot = file.find('.');
  return {file.substr(0, dot), dot == std::string::npos ? "" : file.substr(dot + 1), std::move(bytes)};
}

std::vector<TestMember> OriginalLayoutMembers(const MemberContent& content) {
  std::vector<TestMember> members;
  int index = 0;
  for (const OriginalEntry& entry : OriginalLayout) {
    std::vector<uint8_t> bytes = content
                                     ? content(entry.File, entry.Size, index)
                                     : Pattern(static_cast<size_t>(entry.Size), static_cast<uint8_t>(index));
    TestMember member = MemberOfFile(entry.File, std::move(bytes));
    member.Offset = entry.Offset;
    members.push_back(std::move(member));
    index++;
  }
  return members;
}

std::vector<TestMember> SmallShowMembers(const std::function<std::string(const std::string& file)>& program,
                                         size_t dataSize) {
  std::vector<TestMember> members;
  int index = 0;
  for (const std::string& file : ShowOrder) {
    bool isProgram = std::find(ShowPrograms.begin(), ShowPrograms.end(), file) != ShowPrograms.end();
    std::string text = isProgram ? program(file) : "";
    members.push_back(MemberOfFile(file, isProgram ? std::vector<uint8_t>(text.begin(), text.end())
                                                   : Pattern(dataSize, static_cast<uint8_t>(index))));
    index++;
  }
  return members;
}

std::vector<uint8_t> MemberBytes(const std::vector<TestMember>& members, const std::string& file) {
  for (const TestMember& m : members) {
    if (m.Name + "." + m.Ext == file) return m.Bytes;
  }
  return {};
}

std::vector<uint8_t> BuildLauncherFile(int32_t base, const std::vector<TestMember>& members, int32_t count) {
  std::vector<uint8_t> file(static_cast<size_t>(base), 0xCC);
  std::vector<uint8_t> header(HeaderSize);
  EncodeEmptyHeader(header.data());
  int32_t next = HeaderSize;
  std::vector<std::pair<int32_t, const std::vector<uint8_t>*>> placed;
  for (size_t i = 0; i < members.size(); i++) {
    const TestMember& m = members[i];
    MemberEntry entry{};
    AssignBytes(&entry.Name, reinterpret_cast<const uint8_t*>(m.Name.data()),
                static_cast<int32_t>(m.Name.size()));
    AssignBytes(&entry.Ext, reinterpret_cast<const uint8_t*>(m.Ext.data()),
                static_cast<int32_t>(m.Ext.size()));
    entry.Offset = m.Offset ? *m.Offset : next;
    entry.Size = m.Size ? *m.Size : static_cast<int32_t>(m.Bytes.size());
    EncodeEntry(header.data(), static_cast<int32_t>(i + 1), entry);
    if (m.Bytes.empty() || entry.Offset < 0) continue;
    placed.push_back({entry.Offset, &m.Bytes});
    int32_t end = entry.Offset + static_cast<int32_t>(m.Bytes.size());
    if (end > next) next = end;
  }
  PutLe16(header.data() + MemberCountField,
          static_cast<uint16_t>(count >= 0 ? count : static_cast<int32_t>(members.size())));
  PutLe32(header.data() + NextOffsetField, next);
  std::vector<uint8_t> data(static_cast<size_t>(next), 0x5A);
  for (size_t i = 0; i < header.size(); i++) data[i] = header[i];
  for (auto& [offset, bytes] : placed) {
    for (size_t i = 0; i < bytes->size(); i++) data[static_cast<size_t>(offset) + i] = (*bytes)[i];
  }
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

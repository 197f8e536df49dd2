// A launcher file as the host tool reads it: the launcher images the tool
// knows, opening a file and finding its data file, reading its members in
// pieces, and the tool's one failure and message line. The format is read
// only through memberstore/datafile.h.
//
// Every failure is thrown as a ToolError and becomes one message line (Say)
// on standard error.
#ifndef TOOLS_LAUNCHERFILE_H
#define TOOLS_LAUNCHERFILE_H

#include <stdint.h>

#include <array>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "memberstore/datafile.h"
#include "memberstore/imagemark.h"
#include "tools/progress.h"

namespace ferrolith {

// Writes the tool's message line, "ferrolith: FILE: what is wrong" (without
// a file, "ferrolith: what is wrong"), after whatever standard output holds.
void Say(std::ostream& out, const std::string& file, const std::string& what);

// Exit statuses.
enum : int { ExitOk = 0, ExitUnsound = 1, ExitUsage = 2 };

// A failure: `file` names what it concerns (empty for a usage error),
// `what` says what is wrong, `status` is the exit status it ends with.
struct ToolError : std::runtime_error {
  ToolError(std::string file, const std::string& what, int status = ExitUnsound)
      : std::runtime_error(what), File(std::move(file)), Status(status) {}
  std::string File;
  int Status;
};

// The kind of executable a launcher image is, and so the kind it starts.
enum class ExecutableKind : uint8_t { Elf, Pe, Mz, Other };

// A launcher image: the executable a data file is appended to. `Target` is
// what `pack --target` calls it ("posix", "dos"), `Base` the data file base
// it was built with: the position at which it reads its data file. The rest
// is what its row of the build's target table (cmake/targets.cmake)
// declares: the row's name and number, which the image's mark carries too,
// the system it runs on, its kind of executable and, for ELF and PE, its
// machine (0 for any), and whether the folder it runs in ignores case
// always (DOS, Windows) or as its file system does.
struct LauncherImage {
  const char* Target;
  int32_t Base;
  const uint8_t* Bytes;
  size_t Size;
  const char* Row;
  uint8_t Number;
  const char* System;
  ExecutableKind Kind;
  uint16_t Machine;
  bool FoldsCase;
};

// An open file descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : Fd(fd) {}
  Descriptor(Descriptor&& other) noexcept : Fd(other.Fd) { other.Fd = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int Get() const { return Fd; }

 private:
  int Fd;
};

// A launcher file opened for reading, with its data file located.
struct LauncherFile {
  std::string Path;
  Descriptor File;
  int64_t FileSize = 0;
  // The carried launcher image the file starts with, if any.
  const LauncherImage* Image = nullptr;
  // The image mark of the launcher in front, if it carries one: the base it
  // reads its data file at and its target's number; the carried image of
  // that number, if any.
  ImageMark Mark{};
  const LauncherImage* MarkedTarget = nullptr;
  // Where the data file is read: --base when given, else the base of the
  // carried image in front, else the base its image mark names (where that
  // launcher reads it, whatever stands there), else 256 bytes before the
  // one Title in the file.
  // RequestedBase is the base the caller gave, or the default.
  int32_t RequestedBase = DefaultDataFileBase;
  bool BaseGiven = false;
  int32_t Base = 0;
  bool FoundByTitle = false;
  // Whether the format's Title stands at Base + 256.
  bool TitleAtBase = false;
  // The header as far as the file holds it; the rest is zero.
  std::array<uint8_t, HeaderSize> Header{};
  int64_t HeaderBytes = 0;

  // Length of the data file: from the base to the end of the file.
  int64_t DataLength() const { return FileSize - Base; }
  bool HeaderComplete() const { return HeaderBytes == HeaderSize; }
};

// How far into a file the image mark of the launcher in front is looked
// for: every image this project builds is far shorter.
constexpr int64_t MarkSearchSpan = 1 << 20;

// The image mark in the first MarkSearchSpan bytes of `file`, if any.
ImageMark FindMark(const LauncherFile& file);

// Opens `path` read-only (never blocking on a FIFO, refusing anything but a
// regular file) and locates its data file. With `baseGiven` it is read at
// `base`; a file that starts with one of `images` is read at that image's
// base, and one whose launcher carries an image mark at the base the mark
// names: the header there is the one the launcher reads, whatever it
// holds. Only for an image without a mark that the tool does not know is
// the data file looked for by its Title: the one place that carries it, or
// a refusal naming several, or the one and, at a base the build knows, a
// header that is damaged or zeroed ("ambiguous"), or none ("not a launcher
// file (no data file found)").
LauncherFile OpenLauncherFile(const std::string& path, int32_t base, bool baseGiven,
                              const std::vector<LauncherImage>& images = {});

// The bases (256 bytes before each place that carries the format's Title)
// at or after `from`, at most `limit` of them, in file order.
std::vector<int64_t> TitleBases(const LauncherFile& file, int64_t from, size_t limit);

// Throws unless the whole 2437-byte header is in the file.
void RequireCompleteHeader(const LauncherFile& file);

// Reads exactly `count` bytes at `position`; throws when the file ends first.
void ReadExactly(const LauncherFile& file, int64_t position, uint8_t* bytes, size_t count);

// The unit of copying: a member of any size goes through this much memory,
// few calls for a large one and still within the processor's cache (pieces
// of 1 MiB made copies slower again).
constexpr size_t CopyPiece = 1 << 18;

// The memory a copy of `count` bytes goes through: CopyPiece, or the whole
// of a smaller copy (none for an empty one).
inline size_t PieceFor(int64_t count) {
  return count <= 0 ? 0 : count < static_cast<int64_t>(CopyPiece) ? static_cast<size_t>(count) : CopyPiece;
}

// Hands the member's bytes to `take(bytes, count)` a piece at a time, in
// order; throws when the file ends first.
template <typename Take>
void ReadMemberPieces(const LauncherFile& file, const MemberEntry& entry, Take take) {
  std::vector<uint8_t> buffer(PieceFor(entry.Size));
  int64_t position = int64_t{file.Base} + entry.Offset;
  int64_t remaining = entry.Size;
  while (remaining > 0) {
    size_t piece =
        remaining < static_cast<int64_t>(buffer.size()) ? static_cast<size_t>(remaining) : buffer.size();
    ReadExactly(file, position, buffer.data(), piece);
    take(buffer.data(), piece);
    ProgressAdvance(static_cast<int64_t>(piece));
    position += static_cast<int64_t>(piece);
    remaining -= static_cast<int64_t>(piece);
  }
}

// The number of directory entries in use: MemberCount, but never more than
// the 100 slots there are.
int32_t UsedEntries(const uint8_t* header);

// A counted string's characters, cut to its capacity when the length byte of
// a damaged field claims more.
template <int32_t Capacity>
std::string FieldText(const CountedString<Capacity>& s) {
  int32_t length = s.Length > Capacity ? Capacity : s.Length;
  return std::string(reinterpret_cast<const char*>(s.Chars), static_cast<size_t>(length));
}

// `s` upper-cased as the launcher upper-cases a request.
std::string UpperAscii(std::string s);

// `text` with each byte outside printable ASCII, and each '"' and '\', as
// \xNN.
std::string Printable(const std::string& text);

// An entry's file name as NAME.EXT (NAME alone when the extension is empty),
// each string cut to its field's capacity.
std::string EntryFileName(const MemberEntry& entry);

// Where the data file was found, in words: "at base 9008",
// "at base 12800, as the image's mark says" or "at base 12800, found by its
// title".
std::string DescribeBase(const LauncherFile& file);

}  // namespace ferrolith

#endif

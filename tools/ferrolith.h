// The command logic of ferrolith, the host tool that makes, lists, checks and
// extracts launcher files. The command-line front end (ferrolith.cpp) and the
// tests link it. The format is read and written only through
// memberstore/datafile.h.
//
// Every failure is thrown as a ToolError and becomes one line on standard
// error, "ferrolith: FILE: what is wrong", in the front end.
#ifndef TOOLS_FERROLITH_H
#define TOOLS_FERROLITH_H

#include <stdint.h>

#include <array>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "memberstore/datafile.h"

namespace ferrolith {

// Where the data file is looked for when no --base is given: the data file
// base of the DOS build.
constexpr int32_t DefaultBase = 9008;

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
  // Gives up the descriptor without closing it.
  int Release() {
    int fd = Fd;
    Fd = -1;
    return fd;
  }

 private:
  int Fd;
};

// A launcher file opened for reading, with its data file located.
struct LauncherFile {
  std::string Path;
  Descriptor File;
  int64_t FileSize = 0;
  // Where the data file was looked for (--base or the default), and where it
  // was found: the same, or 256 bytes before a Title elsewhere in the file.
  int32_t RequestedBase = DefaultBase;
  bool BaseGiven = false;
  int32_t Base = 0;
  bool FoundByTitle = false;
  // The header as far as the file holds it; the rest is zero.
  std::array<uint8_t, HeaderSize> Header{};
  int64_t HeaderBytes = 0;

  // Length of the data file: from the base to the end of the file.
  int64_t DataLength() const { return FileSize - Base; }
  bool HeaderComplete() const { return HeaderBytes == HeaderSize; }
};

// Opens `path` read-only (never blocking on a FIFO, refusing anything but a
// regular file) and locates its data file: at `base` when the Title stands
// at base + 256, otherwise 256 bytes before a Title elsewhere: of the first
// 64 places that carry it, the one whose header breaks the fewest
// invariants, the earliest among equals. Throws when there is none. `baseGiven` records whether the caller chose
// the base (check then holds the file to it).
LauncherFile OpenLauncherFile(const std::string& path, int32_t base, bool baseGiven);

// Throws unless the whole 2437-byte header is in the file.
void RequireCompleteHeader(const LauncherFile& file);

// Reads exactly `count` bytes at `position`; throws when the file ends first.
void ReadExactly(const LauncherFile& file, int64_t position, uint8_t* bytes, size_t count);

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

// `s` with 'a' to 'z' upper-cased and every other byte kept, as the
// launcher upper-cases a request.
std::string UpperAscii(std::string s);

// `text` with each byte outside printable ASCII, and each '"' and '\', as
// \xNN.
std::string Printable(const std::string& text);

// An entry's file name as NAME.EXT (NAME alone when the extension is empty),
// each string cut to its field's capacity.
std::string EntryFileName(const MemberEntry& entry);

// Why `name` (a member's NAME.EXT) must not be written as a file, or an
// empty string when it may be: a path separator, "..", a drive letter or
// colon, a control character, a DOS device name, or no name at all.
std::string UnsafeNameReason(const std::string& name);

// Every violation of the format's invariants in a complete header, one line
// each, "WHERE: FIELD: what is wrong" (WHERE is "header", "data file" or
// "entry N"). Empty when the data file is sound.
std::vector<std::string> CheckHeader(const uint8_t* header, int64_t dataLength);

// The violations of a located launcher file: those of its header, a header
// cut short, and a data file away from the base the caller gave.
std::vector<std::string> CheckLauncherFile(const LauncherFile& file);

// Where the data file was found, in words: "at base 9008" or
// "at base 12800, found by its title (none at base 9008)".
std::string DescribeBase(const LauncherFile& file);

// Writes the directory as a table, and as one JSON document.
void WriteTable(std::ostream& out, const LauncherFile& file);
void WriteJson(std::ostream& out, const LauncherFile& file);

// `text` as a JSON string literal of ASCII; each byte stands for the
// character of the same number (U+0000 to U+00FF), so the bytes can be
// recovered exactly.
std::string JsonString(const std::string& text);

struct ExtractOptions {
  std::string Directory = ".";
  bool Force = false;
  bool Verbose = false;
};

// Writes the members named in `names` (all when empty; matched ignoring
// ASCII case against NAME.EXT) into the directory, each under a temporary
// name renamed into place when complete. A member with an unsafe name, one
// outside the file, or one whose name exists (without Force) is refused
// with a line on `errors`; the others are written. Of entries with the same
// name the later one is written, as the launcher leaves it. Returns the
// exit status: 0 when all were written, 1 otherwise. `log` gets the base and
// each name written when Verbose.
int Extract(const LauncherFile& file, const std::vector<std::string>& names, const ExtractOptions& options,
            std::ostream& log, std::ostream& errors);

struct PackOptions {
  std::string Output;
  std::string Launcher;
  int32_t Base = DefaultBase;
  bool HaveBanner = false;
  std::string Banner;
  std::vector<std::string> Files;
};

// Writes a launcher file: the launcher image padded with zero bytes to the
// base, then a data file carrying each file as a member named after it
// (upper case, 8.3), back to back in argument order.
void Pack(const PackOptions& options);

// The name rules of pack: `name` (already upper case) split into a stem of 1
// to 8 and an extension of up to 3 characters, one dot at most, and safe to
// extract. Returns an empty string when it fits, or what is wrong.
std::string PackNameProblem(const std::string& name, std::string* stem, std::string* ext);

}  // namespace ferrolith

#endif

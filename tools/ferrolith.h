// The command logic of ferrolith, the host tool that makes, lists, checks and
// extracts launcher files. The command-line front end (ferrolith.cpp) and the
// tests link it. The format is read and written only through
// memberstore/datafile.h, names are judged by the member store's rules
// (memberstore/membername.h), and what the launcher asks for comes from its
// own lists (launcher/members.h).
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

// Where the data file is looked for when no --base is given and the file
// does not start with a carried launcher image: the base of the DOS, Windows
// and lean Linux launcher images.
constexpr int32_t DefaultBase = DefaultDataFileBase;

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

// A launcher image: the executable a data file is appended to. `Target`
// names the system it runs on ("posix", "dos"), `Base` is the data file
// base it was built with: the position at which it reads its data file.
struct LauncherImage {
  const char* Target;
  int32_t Base;
  const uint8_t* Bytes;
  size_t Size;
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
  // The carried launcher image the file starts with, if any.
  const LauncherImage* Image = nullptr;
  // Where the data file was looked for (--base, the base of the carried
  // image in front, or the default), and where it was found: the same, or
  // 256 bytes before a Title elsewhere in the file.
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
// invariants, the earliest among equals. Without `baseGiven`, a file that
// starts with one of `images` is looked at first at that image's base.
// Throws "not a launcher file (no data file found)" when there is none.
LauncherFile OpenLauncherFile(const std::string& path, int32_t base, bool baseGiven,
                              const std::vector<LauncherImage>& images = {});

// Throws unless the whole 2437-byte header is in the file.
void RequireCompleteHeader(const LauncherFile& file);

// Reads exactly `count` bytes at `position`; throws when the file ends first.
void ReadExactly(const LauncherFile& file, int64_t position, uint8_t* bytes, size_t count);

// The unit of copying: a member of any size goes through this much memory.
constexpr size_t CopyPiece = 1 << 16;

// Hands the member's bytes to `take(bytes, count)` a piece at a time, in
// order; throws when the file ends first.
template <typename Take>
void ReadMemberPieces(const LauncherFile& file, const MemberEntry& entry, Take take) {
  std::vector<uint8_t> buffer(CopyPiece);
  int64_t position = int64_t{file.Base} + entry.Offset;
  int64_t remaining = entry.Size;
  while (remaining > 0) {
    size_t piece =
        remaining < static_cast<int64_t>(buffer.size()) ? static_cast<size_t>(remaining) : buffer.size();
    ReadExactly(file, position, buffer.data(), piece);
    take(buffer.data(), piece);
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

// Why `name` (a member's NAME.EXT) must not be written as a file, or an
// empty string when it may be: a path separator, "..", a drive letter or
// colon, a control character, a blank, a DOS device name, or no name at all.
std::string UnsafeNameReason(const std::string& name);

// A member the launcher asks for that the data file lacks: its upper-case
// name and what the launcher then does.
struct MissingMember {
  std::string Name;
  std::string Consequence;
};

// The members of the launcher's requests (in either mode) that no entry of
// a complete header matches, in request order.
std::vector<MissingMember> MissingMembers(const uint8_t* header);

// One used entry as the verdict sees it.
struct EntryVerdict {
  int32_t Index = 0;
  MemberEntry Entry{};
  std::string Name;      // NAME.EXT, cut to the fields' capacities
  std::string Unsafe;    // why extract refuses the name; empty when it may write it
  bool Outside = false;  // a negative field, or a member reaching past the end of the file
};

// The one judgement of a data file that check, extract and list share.
struct Verdict {
  // Every fault, one line each, "WHERE: FIELD: what is wrong" (WHERE is
  // "header", "data file", "members" or "entry N"). Empty when sound.
  std::vector<std::string> Faults;
  // Why the launcher stops on this file whatever it asks for (a header cut
  // short, MemberCount over 100, a negative field); empty when it does not.
  std::string LauncherStops;
  // The used entries, in index order (none when the header is cut short).
  std::vector<EntryVerdict> Entries;
};

// Judges a complete header on its own: the format's invariants and the
// names extract would refuse. `dataLength` is the length of the data file.
Verdict JudgeHeader(const uint8_t* header, int64_t dataLength);

// The number of faults JudgeHeader finds, without their words; counting
// stops at `limit`, so it returns no more than that.
size_t HeaderFaultCount(const uint8_t* header, int64_t dataLength, size_t limit);

// Judges a located launcher file: its header, a header cut short, a data
// file away from the base the caller gave or from the base of the carried
// image in front of it, and, unless `partial`, a member the launcher asks
// for that the file lacks.
Verdict Judge(const LauncherFile& file, bool partial);

// Where the data file was found, in words: "at base 9008" or
// "at base 12800, found by its title (none at base 9008)".
std::string DescribeBase(const LauncherFile& file);

// Writes the directory as `verdict` (Judge's, on `file`) sees it, as a
// table and as one JSON document; with `sha256` each member's SHA-256 too
// (null or dashes for one outside the file).
void WriteTable(std::ostream& out, const LauncherFile& file, const Verdict& verdict, bool sha256 = false);
void WriteJson(std::ostream& out, const LauncherFile& file, const Verdict& verdict, bool sha256 = false);

struct ExtractOptions {
  std::string Directory = ".";
  bool Force = false;
  bool Verbose = false;
  bool Quiet = false;
  // Write the one member named to `log` instead of a file.
  bool ToStdout = false;
};

// Writes the members named in `names` (all when empty; matched ignoring
// ASCII case against NAME.EXT) into the directory, each under a temporary
// name renamed into place when complete. A file the launcher would stop on
// is refused as a whole unless Force. A member with an unsafe name, one
// outside the file, or one whose name exists (without Force; with it, never
// a device, FIFO, socket or directory) is refused with a line on `errors`;
// the others are written. Of entries with the same name the later one is
// written, as the launcher leaves it. Returns the exit status: 0 when all
// were written, 1 otherwise. `log` gets the base and each name written when
// Verbose, or the member's bytes with ToStdout.
int Extract(const LauncherFile& file, const std::vector<std::string>& names, const ExtractOptions& options,
            std::ostream& log, std::ostream& errors);

struct PackOptions {
  std::string Output;
  // The image: `Image` when set (a carried one), else the file `Launcher`.
  const LauncherImage* Image = nullptr;
  std::string Launcher;
  // The base; required with a `Launcher` file that is not a carried image.
  int32_t Base = 0;
  bool BaseGiven = false;
  bool HaveBanner = false;
  std::string Banner;
  // Pack a set that lacks members the launcher asks for.
  bool Partial = false;
  // Replace a symbolic link at Output (the link, not what it points to).
  bool Force = false;
  std::vector<std::string> Files;
};

// Writes a launcher file: the launcher image padded with zero bytes to the
// base, then a data file carrying each file as a member named after it
// (upper case, 8.3), back to back in argument order, copied in pieces.
// Nothing is written when a name, a file or the set is refused; a missing
// member is named on `errors` first. `images` are the carried ones: a
// Launcher file equal to one of them takes its base.
void Pack(const PackOptions& options, const std::vector<LauncherImage>& images, std::ostream& errors);

}  // namespace ferrolith

#endif

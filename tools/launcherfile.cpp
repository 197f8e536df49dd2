// Opening a launcher file and finding its data file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "memberstore/membername.h"
#include "tools/launcherfile.h"
#include "tools/progress.h"
#include "tools/verdict.h"

namespace ferrolith {

void Say(std::ostream& out, const std::string& file, const std::string& what) {
  std::cout.flush();
  ProgressClear();
  out << "ferrolith: " << (file.empty() ? "" : file + ": ") << what << "\n";
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (Fd >= 0) close(Fd);
    Fd = other.Fd;
    other.Fd = -1;
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (Fd >= 0) close(Fd);
}

namespace {

// The Title field as it stands in a data file: its length byte, then the
// characters. The bytes after them are never looked at.
std::vector<uint8_t> TitleMark() {
  uint8_t field[1 + TitleCapacity];
  EncodeString(field, DataFileTitle);
  return std::vector<uint8_t>(field, field + 1 + field[0]);
}

// Reads up to `count` bytes at `position`; returns how many the file held.
size_t ReadSome(const LauncherFile& file, int64_t position, uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = pread(file.File.Get(), bytes + done, count - done, static_cast<off_t>(position + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ToolError(file.Path, std::string("read failed: ") + std::strerror(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool TitleAt(const LauncherFile& file, int64_t base, const std::vector<uint8_t>& mark) {
  if (base < 0 || base + TitleField + static_cast<int64_t>(mark.size()) > file.FileSize) return false;
  std::vector<uint8_t> bytes(mark.size());
  return ReadSome(file, base + TitleField, bytes.data(), bytes.size()) == mark.size() && bytes == mark;
}

// Finds Title marks in a file, read in pieces of up to 1 MiB. The piece
// last read is kept, so the search for the next mark goes on in memory;
// pieces overlap by the mark's length less one, so a mark that straddles
// two is still seen.
class MarkSearch {
 public:
  MarkSearch(const LauncherFile& file, const std::vector<uint8_t>& mark)
      : File(file),
        Mark(mark),
        Buffer(static_cast<size_t>(std::min<int64_t>(1 << 20, file.FileSize)) + mark.size()) {}

  // The position of the first mark at or after `from` and not after
  // `last`, or -1.
  int64_t Next(int64_t from, int64_t last) {
    const int64_t length = static_cast<int64_t>(Mark.size());
    while (from <= last && from + length <= File.FileSize) {
      if (At < 0 || from < At || from + length > At + Got) {
        At = from;
        Got = static_cast<int64_t>(ReadSome(File, from, Buffer.data(), Buffer.size()));
        if (Got < length) return -1;
      }
      size_t skip = static_cast<size_t>(from - At);
      const void* found =
          memmem(Buffer.data() + skip, static_cast<size_t>(Got) - skip, Mark.data(), Mark.size());
      if (found != nullptr) {
        int64_t position = At + (static_cast<const uint8_t*>(found) - Buffer.data());
        return position <= last ? position : -1;
      }
      if (At + Got >= File.FileSize) return -1;
      from = At + Got - length + 1;
    }
    return -1;
  }

 private:
  const LauncherFile& File;
  const std::vector<uint8_t>& Mark;
  std::vector<uint8_t> Buffer;
  int64_t At = -1;  // where the piece in Buffer starts in the file
  int64_t Got = 0;  // how many bytes it holds
};

// What a whole header at `base` shows of being one a launcher reads there,
// whatever its Title holds: used entries that answer the launcher's
// requests, a Title field that still holds the start of the format's
// name, or nothing but zero bytes (a header wiped, which its launcher reads
// as a data file without members). Empty when it shows none of these, as
// the bytes of an image do.
std::string HeaderTraces(const LauncherFile& file, int64_t base) {
  std::array<uint8_t, HeaderSize> header;
  if (base < 0 || ReadSome(file, base, header.data(), header.size()) != header.size()) return "";
  for (int32_t i = 1; i <= UsedEntries(header.data()); i++) {
    MemberEntry entry = DecodeEntry(header.data(), i);
    for (const AskedMember& asked : AskedMembers()) {
      if (Answers(entry, asked.Lookup)) return "a header without it that names members the launcher asks for";
    }
  }
  const size_t prefix = std::min<size_t>(16, static_cast<size_t>(DataFileTitle.Length));
  if (std::memcmp(header.data() + TitleField + 1, DataFileTitle.Chars, prefix) == 0)
    return "a header whose Title is damaged";
  if (std::all_of(header.begin(), header.end(), [](uint8_t b) { return b == 0; }))
    return "a header of zero bytes";
  return "";
}

// The base of the one Title behind an image that neither the tool carries
// nor marks its base; refused when several stand, or when a base the build
// knows that lies before it holds a header the launcher in front may read
// instead.
int32_t BaseByTitle(const LauncherFile& file, const std::vector<LauncherImage>& images) {
  const std::string& path = file.Path;
  // Of several the tool cannot tell which its launcher reads, so it names
  // them rather than choose.
  std::vector<int64_t> bases = TitleBases(file, 0, 4);
  if (bases.empty()) throw ToolError(path, "not a launcher file (no data file found)");
  if (bases.size() > 1) {
    std::string list;
    for (size_t i = 0; i < bases.size() && i < 3; i++) {
      list += (i == 0 ? "" : i + 1 == bases.size() ? " and " : ", ") + std::to_string(bases[i]);
    }
    if (bases.size() > 3) list += " and more";
    throw ToolError(path, "ambiguous: data file titles at bases " + list +
                              "; give --base N, the base its launcher was built with");
  }
  if (bases[0] > INT32_MAX) throw ToolError(path, "not a launcher file (no data file found)");
  // A header wiped or damaged at a base the build knows is still the one
  // its launcher reads, if it was built with that base: the one title
  // behind it is then no proof. A base past the title lies inside the data
  // file the title begins.
  std::vector<int64_t> known = {DefaultDataFileBase, PortableDataFileBase};
  for (const LauncherImage& image : images) known.push_back(image.Base);
  std::sort(known.begin(), known.end());
  known.erase(std::unique(known.begin(), known.end()), known.end());
  for (int64_t at : known) {
    if (at >= bases[0]) continue;
    std::string traces = HeaderTraces(file, at);
    if (!traces.empty()) {
      throw ToolError(path, "ambiguous: a data file title at base " + std::to_string(bases[0]) + ", and " + traces +
                                " at base " + std::to_string(at) +
                                "; give --base N, the base its launcher was built with");
    }
  }
  return static_cast<int32_t>(bases[0]);
}

}  // namespace

LauncherFile OpenLauncherFile(const std::string& path, int32_t base, bool baseGiven,
                              const std::vector<LauncherImage>& images) {
  LauncherFile file;
  file.Path = path;
  file.RequestedBase = base;
  file.BaseGiven = baseGiven;
  // O_NONBLOCK keeps a FIFO from holding the open; it is refused below.
  file.File = Descriptor(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.File.Get() < 0) throw ToolError(path, std::strerror(errno));
  struct stat status;
  if (fstat(file.File.Get(), &status) != 0) throw ToolError(path, std::strerror(errno));
  if (S_ISDIR(status.st_mode)) throw ToolError(path, "is a directory");
  if (!S_ISREG(status.st_mode)) throw ToolError(path, "not a regular file");
  file.FileSize = status.st_size;

  // The image mark of the launcher in front says where it reads its data
  // file, and its target; it is read first. A carried image the file
  // starts with (the longest that matches) gives the launcher its name.
  file.Mark = FindMark(file);
  for (const LauncherImage& image : images) {
    if (file.Mark.Found && image.Number == file.Mark.Target) file.MarkedTarget = &image;
    if (static_cast<int64_t>(image.Size) > file.FileSize) continue;
    if (file.Image != nullptr && file.Image->Size >= image.Size) continue;
    std::vector<uint8_t> front(image.Size);
    if (ReadSome(file, 0, front.data(), front.size()) == front.size() &&
        std::equal(front.begin(), front.end(), image.Bytes)) {
      file.Image = &image;
    }
  }
  if (!baseGiven && file.Mark.Found) {
    file.RequestedBase = base = file.Mark.Base;
  } else if (!baseGiven && file.Image != nullptr) {
    file.RequestedBase = base = file.Image->Base;
  } else if (!baseGiven) {
    // Only an image without a mark that the tool does not carry is guessed
    // at by the title behind it.
    base = BaseByTitle(file, images);
    file.FoundByTitle = base != file.RequestedBase;
  }
  file.Base = base;
  file.TitleAtBase = TitleAt(file, base, TitleMark());
  file.HeaderBytes = static_cast<int64_t>(ReadSome(file, file.Base, file.Header.data(), file.Header.size()));
  return file;
}

void RequireCompleteHeader(const LauncherFile& file) {
  if (!file.HeaderComplete()) {
    throw ToolError(file.Path, "data file header cut short: the file ends " +
                                   std::to_string(file.HeaderBytes) + " bytes into the " +
                                   std::to_string(HeaderSize) + "-byte header " + DescribeBase(file));
  }
}

void ReadExactly(const LauncherFile& file, int64_t position, uint8_t* bytes, size_t count) {
  if (ReadSome(file, position, bytes, count) != count) {
    throw ToolError(file.Path, "file ends inside a member (changed while reading?)");
  }
}

int32_t UsedEntries(const uint8_t* header) {
  int32_t count = GetLe16(header + MemberCountField);
  return count > MaxMembers ? MaxMembers : count;
}

std::string EntryFileName(const MemberEntry& entry) {
  std::string name = FieldText(entry.Name);
  std::string ext = FieldText(entry.Ext);
  return ext.empty() ? name : name + "." + ext;
}

std::string UpperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(UpperCaseLetter(static_cast<uint8_t>(c)));
  return s;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 32 || c >= 127 || c == '"' || c == '\\') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string DescribeBase(const LauncherFile& file) {
  std::string text = "at base " + std::to_string(file.Base);
  if (file.FoundByTitle) text += ", found by its title";
  if (file.Image == nullptr && file.Mark.Found && file.Mark.Base == file.Base) text += ", as the image's mark says";
  return text;
}

ImageMark FindMark(const LauncherFile& file) {
  std::vector<uint8_t> front(static_cast<size_t>(std::min<int64_t>(file.FileSize, MarkSearchSpan)));
  front.resize(ReadSome(file, 0, front.data(), front.size()));
  // FindImageMark's search, jumping from one place that holds the magic to
  // the next rather than looking at every byte.
  ImageMark mark{false, 0, 0, 0};
  const uint8_t* end = front.data() + front.size();
  for (const uint8_t* at = front.data(); at < end; at++) {
    at = static_cast<const uint8_t*>(memmem(at, static_cast<size_t>(end - at), ImageMarkMagic, MarkMagicSize));
    if (at == nullptr) break;
    if (ImageMarkAt(front.data(), front.size(), static_cast<size_t>(at - front.data()), &mark)) return mark;
  }
  return mark;
}

std::vector<int64_t> TitleBases(const LauncherFile& file, int64_t from, size_t limit) {
  std::vector<uint8_t> mark = TitleMark();
  MarkSearch search(file, mark);
  std::vector<int64_t> bases;
  for (int64_t at = from + TitleField; bases.size() < limit;) {
    int64_t found = search.Next(at, file.FileSize);
    if (found < 0) break;
    bases.push_back(found - TitleField);
    at = found + 1;
  }
  return bases;
}

}  // namespace ferrolith

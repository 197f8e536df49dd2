// Making a launcher file: the launcher image, zero padding up to the base,
// then the data file. Everything is decided before the output is created
// (names, sizes, the base, the members the launcher needs); then the bytes
// are copied in pieces, so memory stays small whatever the members weigh.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "launcher/members.h"
#include "memberstore/membername.h"
#include "platform/platform.h"
#include "tools/commands.h"
#include "tools/output.h"

namespace ferrolith {

namespace {

// A regular file opened for reading. A folder, a FIFO or a device is
// refused before anything is read, so nothing can hold the tool up.
struct Input {
  std::string Path;
  Descriptor File;
  int64_t Size = 0;
};

Input OpenInput(const std::string& path) {
  Input input;
  input.Path = path;
  input.File = Descriptor(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (input.File.Get() < 0) throw ToolError(path, std::strerror(errno));
  struct stat status;
  if (fstat(input.File.Get(), &status) != 0) throw ToolError(path, std::strerror(errno));
  if (S_ISDIR(status.st_mode)) throw ToolError(path, "is a directory");
  if (!S_ISREG(status.st_mode)) throw ToolError(path, "not a regular file");
  input.Size = status.st_size;
  return input;
}

// Copies the whole of `input` to `out`, which must come to the size it had
// when it was opened: a file that changes while it is packed is refused.
void CopyInput(const Input& input, TemporaryFile& out) {
  uint8_t more;
  ssize_t after = 0;
  if (out.CopyFrom(input.File.Get(), nullptr, input.Size, input.Path) == input.Size) {
    while ((after = read(input.File.Get(), &more, 1)) < 0 && errno == EINTR) {
    }
    if (after < 0) throw ToolError(input.Path, std::string("read failed: ") + std::strerror(errno));
    if (after == 0) return;
  }
  throw ToolError(input.Path, "changed while it was packed");
}

// What a file's first bytes make it, as far as starting it goes.
enum class Kind { Elf, Pe, Mz, Script, Other };

// What an ELF or PE file is made for: a program to start, or a piece that
// only a linker or another program takes (an object, a shared library).
enum class Use { Program, Object, Library };

struct Program {
  Kind Is = Kind::Other;
  uint16_t Machine = 0;  // ELF e_machine or PE Machine
  Use For = Use::Program;
  uint16_t ElfType = 0;  // e_type, for an ELF file
};

std::string MachineName(Kind kind, uint16_t machine) {
  if (kind == Kind::Elf) {
    switch (machine) {
      case 3: return "i386";
      case 40: return "arm";
      case 62: return "x86-64";
      case 183: return "arm64";
      case 243: return "riscv";
    }
  } else {
    switch (machine) {
      case 0x14c: return "i386";
      case 0x8664: return "x86-64";
      case 0xaa64: return "arm64";
    }
  }
  return "machine " + std::to_string(machine);
}

// Reads `count` bytes at `at` of the file being classified; fewer when it
// ends first.
using ReadAt = std::function<std::vector<uint8_t>(int64_t at, size_t count)>;

// An ELF file's integers, in the byte order and width its class names.
struct ElfReader {
  const std::vector<uint8_t>& Bytes;
  bool Big;
  uint64_t Get(size_t at, size_t width) const {
    if (at + width > Bytes.size()) return 0;
    uint64_t v = 0;
    for (size_t i = 0; i < width; i++) v |= uint64_t{Bytes[at + (Big ? width - 1 - i : i)]} << (8 * i);
    return v;
  }
};

// What an ELF file of `elf` (its first bytes) is for. An executable is of
// type ET_EXEC, or ET_DYN with a program interpreter (a PIE) or marked as
// a PIE in its dynamic section (a static PIE); any other ET_DYN is a shared
// library, any other type no program.
Use ElfUse(const std::vector<uint8_t>& front, const ReadAt& read) {
  enum : uint64_t { EtExec = 2, EtDyn = 3, PtDynamic = 2, PtInterp = 3, DtFlags1 = 0x6ffffffb, Df1Pie = 0x08000000 };
  bool wide = front.size() > 4 && front[4] == 2;
  ElfReader elf{front, front.size() > 5 && front[5] == 2};
  uint64_t type = elf.Get(16, 2);
  if (type == EtExec) return Use::Program;
  if (type != EtDyn) return Use::Object;
  uint64_t phoff = wide ? elf.Get(32, 8) : elf.Get(28, 4);
  uint64_t phentsize = elf.Get(wide ? 54 : 42, 2), phnum = elf.Get(wide ? 56 : 44, 2);
  if (phentsize == 0 || phnum == 0) return Use::Library;
  std::vector<uint8_t> headers = read(static_cast<int64_t>(phoff), static_cast<size_t>(phentsize * phnum));
  ElfReader ph{headers, elf.Big};
  // Headers past the end of the file are of no kind: the search ends there.
  for (uint64_t i = 0; i < phnum && i * phentsize + 4 <= headers.size(); i++) {
    size_t at = static_cast<size_t>(i * phentsize);
    uint64_t kind = ph.Get(at, 4);
    if (kind == PtInterp) return Use::Program;
    if (kind != PtDynamic) continue;
    uint64_t offset = wide ? ph.Get(at + 8, 8) : ph.Get(at + 4, 4);
    uint64_t size = wide ? ph.Get(at + 32, 8) : ph.Get(at + 16, 4);
    std::vector<uint8_t> dynamic =
        read(static_cast<int64_t>(offset), static_cast<size_t>(std::min<uint64_t>(size, 1 << 16)));
    ElfReader dyn{dynamic, elf.Big};
    size_t width = wide ? 8 : 4;
    for (size_t d = 0; d + 2 * width <= dynamic.size(); d += 2 * width) {
      uint64_t tag = dyn.Get(d, width);
      if (tag == 0) break;
      if (tag == DtFlags1 && (dyn.Get(d + width, width) & Df1Pie) != 0) return Use::Program;
    }
  }
  return Use::Library;
}

// Classifies a file by its first bytes `front` (and, for an ELF file,
// what `read` gives of the rest): an ELF or PE file, its machine and what
// it is for, a DOS MZ executable, a #! script, or anything else.
Program Classify(const std::vector<uint8_t>& front, const ReadAt& read) {
  enum : uint16_t { PeExecutableImage = 0x0002, PeDll = 0x2000 };
  Program program;
  const uint8_t* bytes = front.data();
  size_t count = front.size();
  if (count >= 20 && bytes[0] == 0x7f && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F') {
    program.Is = Kind::Elf;
    // e_machine, in the byte order EI_DATA names.
    program.Machine = bytes[5] == 2 ? static_cast<uint16_t>(bytes[18] << 8 | bytes[19]) : GetLe16(bytes + 18);
    program.For = ElfUse(front, read);
    program.ElfType = static_cast<uint16_t>(bytes[5] == 2 ? bytes[16] << 8 | bytes[17] : bytes[16] | bytes[17] << 8);
  } else if (count >= 2 && bytes[0] == '#' && bytes[1] == '!') {
    program.Is = Kind::Script;
  } else if (count >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') {
    program.Is = Kind::Mz;
    if (count >= 0x40) {
      int64_t pe = static_cast<uint32_t>(GetLe32(bytes + 0x3c));
      if (pe + 6 <= static_cast<int64_t>(count) && std::memcmp(bytes + pe, "PE\0\0", 4) == 0) {
        program.Is = Kind::Pe;
        program.Machine = GetLe16(bytes + pe + 4);
        // A header cut before its Characteristics marks nothing executable.
        uint16_t characteristics = pe + 24 <= static_cast<int64_t>(count) ? GetLe16(bytes + pe + 22) : 0;
        program.For = (characteristics & PeDll) != 0                ? Use::Library
                      : (characteristics & PeExecutableImage) == 0 ? Use::Object
                                                                    : Use::Program;
      }
    }
  }
  return program;
}

std::string Describe(const Program& program) {
  std::string machine = " for " + MachineName(program.Is, program.Machine);
  switch (program.Is) {
    case Kind::Elf:
      return program.For == Use::Library ? "an ELF shared library" + machine
             : program.For == Use::Object && program.ElfType == 1 ? "an ELF relocatable object" + machine
             : program.For == Use::Object ? "an ELF file of type " + std::to_string(program.ElfType) +
                                                " (no program)" + machine
                                          : "an ELF program" + machine;
    case Kind::Pe:
      return program.For == Use::Library ? "a Windows DLL (PE)" + machine
             : program.For == Use::Object ? "a Windows file (PE) not marked executable" + machine
                                          : "a Windows program (PE)" + machine;
    case Kind::Mz: return "a DOS program (MZ executable)";
    case Kind::Script: return "a #! script";
    case Kind::Other: break;
  }
  return "neither an ELF, PE or MZ program nor a #! script";
}

// Classifies the open file `fd` of `size` bytes.
Program ClassifyFile(int fd, int64_t size) {
  auto read = [fd, size](int64_t at, size_t count) {
    std::vector<uint8_t> bytes;
    if (at < 0 || at >= size) return bytes;
    bytes.resize(static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size - at)));
    ssize_t n = pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
    bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return bytes;
  };
  return Classify(read(0, 4096), read);
}

// The kind and machine that a carried image's row declares.
Program Declared(const LauncherImage& image) {
  const Kind kinds[] = {Kind::Elf, Kind::Pe, Kind::Mz, Kind::Other};
  return Program{kinds[static_cast<int>(image.Kind)], image.Machine};
}

// Whether a launcher `image` can start `program`, and what it starts, in
// words; an image of no kind the tool knows starts anything, one of no
// machine (0) a program for any.
bool Starts(const Program& image, const Program& program, std::string* wanted) {
  bool machine = image.Machine == 0 || program.Machine == image.Machine;
  switch (image.Is) {
    case Kind::Elf:
      *wanted = "an ELF program for " + MachineName(Kind::Elf, image.Machine) + " or a #! script";
      return (program.Is == Kind::Elf && machine && program.For == Use::Program) || program.Is == Kind::Script;
    case Kind::Pe:
      *wanted = "a Windows program (PE) for " + MachineName(Kind::Pe, image.Machine);
      return program.Is == Kind::Pe && machine && program.For == Use::Program;
    case Kind::Mz:
      // DOS starts a raw image named .EXE as a .COM, so only what it can
      // plainly not run is refused.
      *wanted = "a DOS program (an MZ executable or a raw .COM image)";
      return program.Is != Kind::Elf && program.Is != Kind::Pe && program.Is != Kind::Script;
    default:
      return true;
  }
}

// The number of single-character edits that turn `a` into `b`.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); j++) row[j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); j++) {
      size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap of two neighbours counts as one edit, as a typing slip does.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) row[j] = std::min(row[j], diagonal);
      diagonal = up;
    }
  }
  return row[b.size()];
}

const char ForceWrites[] = " (--force writes it anyway)";

// The carried image whose bytes the file at `input` holds, if any.
const LauncherImage* CarriedImage(const Input& input, const std::vector<LauncherImage>& images) {
  for (const LauncherImage& image : images) {
    if (static_cast<int64_t>(image.Size) != input.Size) continue;
    std::vector<uint8_t> bytes(image.Size);
    if (pread(input.File.Get(), bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()) &&
        std::equal(bytes.begin(), bytes.end(), image.Bytes)) {
      return &image;
    }
  }
  return nullptr;
}

// The member files given, less the output itself: a second "pack -o OUT *"
// in one folder never packs OUT into itself, as tar leaves out the file it
// writes.
std::vector<std::string> MemberFiles(const PackOptions& options, std::ostream& errors) {
  std::vector<std::string> files;
  struct stat outputStatus;
  bool outputThere = stat(options.Output.c_str(), &outputStatus) == 0;
  for (const std::string& file : options.Files) {
    struct stat status;
    if (outputThere && stat(file.c_str(), &status) == 0 && SameFile(status, outputStatus)) {
      if (!options.Quiet) Say(errors, file, "left out: it is the output");
      continue;
    }
    files.push_back(file);
  }
  if (files.empty()) throw ToolError(options.Output, "nothing to pack: the only member given is the output");
  if (files.size() > static_cast<size_t>(MaxMembers)) throw ToolError(files[MaxMembers], "more than 100 members");
  return files;
}

// The launcher image in front and the base its data file goes to.
struct Front {
  const LauncherImage* Image = nullptr;  // the carried image, when it is one
  Input Launcher;                        // the image file of one's own (--launcher)
  int64_t ImageSize = 0;
  int32_t Base = 0;
  Program Kind;  // what the image is, for the programs it can start
};

// A launcher image of one's own must be the image alone: a launcher file
// given in its place would carry its own data file in front of the new one,
// and its launcher reads only its own, so the new one would never be read.
void RefuseLauncherFile(const std::string& path) {
  LauncherFile file = OpenLauncherFile(path, 0, true);
  std::string why;
  std::vector<int64_t> titles = TitleBases(file, 0, 1);
  if (!titles.empty()) {
    why = "a data file title stands at base " + std::to_string(titles[0]);
  } else if (file.Mark.Found && file.FileSize > file.Mark.Base) {
    why = "its image mark names base " + std::to_string(file.Mark.Base) + ", and " +
          std::to_string(file.FileSize - file.Mark.Base) + " bytes follow it";
  }
  if (why.empty()) return;
  throw ToolError(path, "is a launcher file, not a launcher image alone (" + why +
                            "): the data file packed behind it would never be read; give the image it was made "
                            "from");
}

Front ChooseFront(const PackOptions& options, const std::vector<LauncherImage>& images) {
  Front front;
  front.Image = options.Image;
  front.Base = options.Base;
  if (front.Image != nullptr) {
    front.ImageSize = static_cast<int64_t>(front.Image->Size);
  } else {
    front.Launcher = OpenInput(options.Launcher);
    front.ImageSize = front.Launcher.Size;
    front.Image = CarriedImage(front.Launcher, images);
    if (front.Image == nullptr && !options.BaseGiven) {
      throw ToolError(options.Launcher,
                      "not a launcher image this tool carries, so its base is unknown: give --base N", ExitUsage);
    }
    if (front.Image == nullptr) RefuseLauncherFile(options.Launcher);
  }
  if (front.Image != nullptr && !options.BaseGiven) front.Base = front.Image->Base;
  const LauncherImage* image = front.Image;
  if (image != nullptr && front.Base != image->Base) {
    throw ToolError(options.Output, std::string("the ") + image->Target + " launcher reads its data file at " +
                                        std::to_string(image->Base) + ", so a data file at " +
                                        std::to_string(front.Base) + " is never found");
  }
  if (front.ImageSize > front.Base) {
    throw ToolError(image != nullptr ? image->Target : options.Launcher,
                    "launcher image is " + std::to_string(front.ImageSize) +
                        " bytes, longer than the data file base " + std::to_string(front.Base));
  }
  // A carried image is what its row declares; only another is judged by
  // its first bytes.
  front.Kind = image != nullptr ? Declared(*image) : ClassifyFile(front.Launcher.File.Get(), front.Launcher.Size);
  return front;
}

// The data file's header and the member files it describes, decided before
// anything is written.
struct Members {
  std::vector<uint8_t> Header;
  std::vector<Input> Inputs;
  std::vector<std::string> Names;  // NAME.EXT, upper case, as Inputs
  int64_t End = HeaderSize;        // the data file's length
};

Members MakeMembers(const PackOptions& options, const std::vector<std::string>& files, int32_t base) {
  Members members;
  members.Header.resize(HeaderSize);
  uint8_t* header = members.Header.data();
  EncodeEmptyHeader(header);
  if (options.HaveBanner) {
    CountedString<BannerCapacity> text{};
    AssignBytes(&text, reinterpret_cast<const uint8_t*>(options.Banner.data()),
                static_cast<int32_t>(options.Banner.size()));
    EncodeString(header + BannerField, text);
  }
  for (size_t i = 0; i < files.size(); i++) {
    const std::string& file = files[i];
    std::string name = UpperAscii(BaseName(file)), stem, ext;
    std::string problem = MemberNameProblem(name, &stem, &ext);
    if (!problem.empty()) throw ToolError(file, problem);
    if (std::find(members.Names.begin(), members.Names.end(), name) != members.Names.end())
      throw ToolError(file, "duplicate member name " + name);
    members.Names.push_back(name);
    members.Inputs.push_back(OpenInput(file));
    int64_t size = members.Inputs.back().Size;
    if (size > INT32_MAX) throw ToolError(file, "member is larger than 2147483647 bytes");
    if (members.End + size > INT32_MAX - static_cast<int64_t>(base)) {
      throw ToolError(file, "data file would be larger than 2147483647 bytes");
    }
    MemberEntry entry{};
    AssignBytes(&entry.Name, reinterpret_cast<const uint8_t*>(stem.data()), static_cast<int32_t>(stem.size()));
    AssignBytes(&entry.Ext, reinterpret_cast<const uint8_t*>(ext.data()), static_cast<int32_t>(ext.size()));
    entry.Offset = static_cast<int32_t>(members.End);
    entry.Size = static_cast<int32_t>(size);
    EncodeEntry(header, static_cast<int32_t>(i + 1), entry);
    members.End += size;
  }
  PutLe16(header + MemberCountField, static_cast<uint16_t>(files.size()));
  PutLe32(header + NextOffsetField, static_cast<int32_t>(members.End));
  return members;
}

// A member the launcher never asks for is carried but never written: most
// likely a slip in a name it does ask for, which a note names. Unless
// --partial, a member it asks for that the set lacks refuses the set.
void RequireAskedMembers(const PackOptions& options, const Members& members, std::ostream& errors) {
  std::vector<MissingMember> missing = MissingMembers(members.Header.data());
  if (!options.Quiet) {
    for (const std::string& name : members.Names) {
      bool asked = false;
      for (const AskedMember& a : AskedMembers()) asked = asked || a.Name == name;
      if (asked) continue;
      std::string meant;
      size_t best = name.size() / 2 + 1;
      for (const MissingMember& m : missing) {
        size_t distance = EditDistance(name, m.Name);
        if (distance < best) best = distance, meant = m.Name;
      }
      Say(errors, name, "the launcher never asks for it" + (meant.empty() ? "" : "; " + meant + " is missing"));
    }
  }
  if (options.Partial) {
    // Packed anyway: what the launcher then does without each, in a note.
    if (!options.Quiet) {
      for (const MissingMember& m : missing)
        Say(errors, options.Output, "note: missing " + m.Name + ": " + m.Consequence);
    }
    return;
  }
  for (const MissingMember& m : missing) Say(errors, options.Output, "missing " + m.Name + ": " + m.Consequence);
  if (!missing.empty()) {
    throw ToolError(options.Output, "not written: " + std::to_string(missing.size()) +
                                        (missing.size() == 1 ? " member" : " members") + " the launcher asks for " +
                                        (missing.size() == 1 ? "is" : "are") +
                                        " missing (--partial packs the set anyway)");
  }
}

// The output's folder, opened; the output never a device, FIFO, socket or
// folder, and a link only with --force (the link itself is replaced, not
// what it points to).
Descriptor OpenOutputFolder(const PackOptions& options, const std::string& folder, const std::string& name) {
  if (name.empty() || name == "." || name == "..") throw ToolError(options.Output, "names no file");
  Descriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() < 0) throw ToolError(folder, std::strerror(errno));
  std::string kind = OtherKindAt(directory.Get(), name);
  if (kind == "a symbolic link" && !options.Force) {
    throw ToolError(options.Output, "is a symbolic link; --force replaces the link itself");
  }
  if (!kind.empty() && kind != "a symbolic link") {
    throw ToolError(options.Output, "is " + kind + "; pack writes only a regular file");
  }
  return directory;
}

// Run where it was written, the show writes its members into the output's
// folder and removes most of them again: the files there it would replace
// or delete, and the members being packed from there, one line each. The
// POSIX launcher writes the upper-case name alone, which reaches a file in
// other case only where the folder's file system ignores case; DOS and
// Windows always do. Beside a launcher file (`outputThere`) a picture the
// show leaves is one that a run of it left there: said so, and put in
// `left`.
std::vector<std::string> EndangeredFiles(const Front& front, int directory, const std::string& folder,
                                         const std::vector<std::string>& files, bool outputThere,
                                         std::vector<std::string>* left) {
  bool foldsCase = front.Image != nullptr ? front.Image->FoldsCase : front.Kind.Is != Kind::Elf;
  struct stat folderStatus;
  if (fstat(directory, &folderStatus) != 0) throw ToolError(folder, std::strerror(errno));
  std::vector<std::string> endangered;
  std::vector<std::string> replaced;  // the names in the folder said to be the show's
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      std::string upper = UpperAscii(entry->d_name);
      bool written = false;
      for (const AskedMember& a : AskedMembers()) written = written || a.Name == upper;
      if (!written) continue;
      struct stat found, upperFound;
      if (!foldsCase && upper != entry->d_name &&
          (fstatat(directory, entry->d_name, &found, AT_SYMLINK_NOFOLLOW) != 0 ||
           fstatat(directory, upper.c_str(), &upperFound, AT_SYMLINK_NOFOLLOW) != 0 ||
           !SameFile(found, upperFound))) {
        continue;
      }
      replaced.push_back(entry->d_name);
      bool removed = OnList(FullShowRemovals, upper) || OnList(CommonRemovals, upper);
      std::string path = (folder == "." ? "" : folder + "/") + entry->d_name;
      if (!removed && outputThere) left->push_back(path);
      endangered.push_back(path + (removed ? ": the show, run there, would replace it and then delete it"
                                           : !outputThere ? ": the show, run there, would replace it"
                                                          : ": a picture left by a run of the show there, which the "
                                                            "next run replaces"));
    }
    closedir(listing);
  }
  std::sort(endangered.begin(), endangered.end());
  for (const std::string& file : files) {
    struct stat status;
    bool said = std::find(replaced.begin(), replaced.end(), BaseName(file)) != replaced.end();
    if (said || stat(DirectoryName(file).c_str(), &status) != 0 || !SameFile(status, folderStatus)) continue;
    endangered.push_back(file + ": a member being packed, in the folder the show writes its members into");
  }
  return endangered;
}

// The programs it starts must be programs for its system: each that is not
// is named; returns how many.
size_t ForeignPrograms(const Front& front, const Members& members, std::ostream& errors, std::string* target) {
  *target = front.Image != nullptr ? std::string("the ") + front.Image->Target + " launcher" : "this launcher";
  size_t foreign = 0;
  for (size_t i = 0; i < members.Inputs.size(); i++) {
    const std::string& upper = members.Names[i];
    if (!OnList(FullShowPrograms, upper) && !OnList(ReaderOnlyPrograms, upper)) continue;
    Program program = ClassifyFile(members.Inputs[i].File.Get(), members.Inputs[i].Size);
    std::string wanted;
    if (Starts(front.Kind, program, &wanted)) continue;
    Say(errors, members.Inputs[i].Path,
        "is " + Describe(program) + ", which " + *target + " cannot start; it starts " + wanted);
    foreign++;
  }
  return foreign;
}

// Another file in the output's folder (not `name` itself) whose name is the
// launcher's own in other case, or an empty string.
std::string OtherLauncherFile(int directory, const std::string& folder, const std::string& name) {
  std::string other;
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      struct stat status;
      if (entry->d_name == name || !LauncherOpensItselfAs(entry->d_name)) continue;
      if (fstatat(directory, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
      other = (folder == "." ? "" : folder + "/") + entry->d_name;
      break;
    }
    closedir(listing);
  }
  return other;
}

// What --force writes anyway: an output name the launcher does not open,
// a folder whose files the show would replace, programs it cannot start.
void RefuseUnlessForced(const PackOptions& options, const Front& front, const Members& members, int directory,
                        const std::string& folder, const std::string& name, const std::vector<std::string>& files,
                        std::ostream& errors) {
  if (options.Force) return;
  if (!LauncherOpensItselfAs(name)) {
    throw ToolError(options.Output, std::string("the launcher opens itself only as ") + ArchiveName +
                                        " (in any case), so as " + name + " it stops with " +
                                        FailureText(ErrorFileNotFound) + ForceWrites);
  }
  std::string other = OtherLauncherFile(directory, folder, name);
  if (!other.empty()) {
    throw ToolError(options.Output, "not written: its folder holds " + other +
                                        ", another file of the launcher's name in other case, which the launcher "
                                        "started as " + name + " may open instead (the POSIX launcher opens " +
                                        ArchiveName + " when it is there)" + ForceWrites);
  }
  struct stat outputStatus;
  std::vector<std::string> left;
  std::vector<std::string> endangered = EndangeredFiles(front, directory, folder, files,
                                                        stat(options.Output.c_str(), &outputStatus) == 0, &left);
  if (!endangered.empty()) {
    for (const std::string& line : endangered) Say(errors, "", line);
    if (left.size() == endangered.size()) {
      std::string names;
      for (const std::string& path : left) names += " " + path;
      throw ToolError(options.Output, "not written: the show's pictures from its last run are there; remove them "
                                      "(rm" + names + ") or give --force to replace them");
    }
    throw ToolError(options.Output, "not written: the show would replace or delete files in its folder; pack "
                                    "into a folder of its own" + std::string(ForceWrites));
  }
  std::string target;
  size_t foreign = ForeignPrograms(front, members, errors, &target);
  if (foreign > 0) {
    if (!options.ForeignHint.empty()) Say(errors, "", options.ForeignHint);
    throw ToolError(options.Output, "not written: " + std::to_string(foreign) +
                                        (foreign == 1 ? " program it starts is" : " programs it starts are") +
                                        " not for " + target + ForceWrites);
  }
}

// Writes the image, the zero padding up to the base, the header and the
// members, and renames the whole into place. A program file: executable
// for whoever may read it, as the umask allows.
void WriteLauncherFile(const PackOptions& options, const Front& front, const Members& members, int directory,
                       const std::string& name) {
  TemporaryFile out(directory, name, options.Output, 0777);
  int64_t work = options.Image != nullptr ? 0 : front.Launcher.Size;
  for (const Input& input : members.Inputs) work += input.Size;
  Progress progress("packing " + options.Output, work);
  if (options.Image != nullptr) {
    out.Write(front.Image->Bytes, front.Image->Size);
  } else {
    CopyInput(front.Launcher, out);
  }
  std::vector<uint8_t> zeros(PieceFor(front.Base - front.ImageSize), 0);
  for (int64_t padding = front.Base - front.ImageSize; padding > 0;) {
    size_t piece = padding < static_cast<int64_t>(zeros.size()) ? static_cast<size_t>(padding) : zeros.size();
    out.Write(zeros.data(), piece);
    padding -= static_cast<int64_t>(piece);
  }
  out.Write(members.Header.data(), members.Header.size());
  for (const Input& input : members.Inputs) CopyInput(input, out);
  out.Publish(true, true);
}

}  // namespace

size_t TypingDistance(const std::string& a, const std::string& b) { return EditDistance(a, b); }

PackResult Pack(const PackOptions& options, const std::vector<LauncherImage>& images, std::ostream& errors) {
  if (options.HaveBanner && options.Banner.size() > BannerCapacity) {
    throw ToolError("", "banner is " + std::to_string(options.Banner.size()) + " characters, longer than 255",
                    ExitUsage);
  }
  if (options.Files.empty()) throw ToolError("", "pack needs at least one member FILE", ExitUsage);
  std::vector<std::string> files = MemberFiles(options, errors);
  Front front = ChooseFront(options, images);
  Members members = MakeMembers(options, files, front.Base);
  RequireAskedMembers(options, members, errors);
  std::string folder = DirectoryName(options.Output);
  std::string name = BaseName(options.Output);
  Descriptor directory = OpenOutputFolder(options, folder, name);
  RefuseUnlessForced(options, front, members, directory.Get(), folder, name, files, errors);
  WriteLauncherFile(options, front, members, directory.Get(), name);
  PackResult result;
  result.Target = front.Image != nullptr ? front.Image->Target : "";
  result.Base = front.Base;
  result.Members = static_cast<int32_t>(members.Inputs.size());
  result.Size = front.Base + members.End;
  return result;
}

}  // namespace ferrolith

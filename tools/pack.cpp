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

#include "launcher/members.h"
#include "memberstore/membername.h"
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

struct Program {
  Kind Is = Kind::Other;
  uint16_t Machine = 0;  // ELF e_machine or PE Machine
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

// Classifies the first `count` bytes of a file: an ELF or PE program and
// its machine, a DOS MZ executable, a #! script, or anything else.
Program Classify(const uint8_t* bytes, size_t count) {
  Program program;
  if (count >= 20 && bytes[0] == 0x7f && bytes[1] == 'E' && bytes[2] == 'L' && bytes[3] == 'F') {
    program.Is = Kind::Elf;
    // e_machine, in the byte order EI_DATA names.
    program.Machine = bytes[5] == 2 ? static_cast<uint16_t>(bytes[18] << 8 | bytes[19]) : GetLe16(bytes + 18);
  } else if (count >= 2 && bytes[0] == '#' && bytes[1] == '!') {
    program.Is = Kind::Script;
  } else if (count >= 2 && bytes[0] == 'M' && bytes[1] == 'Z') {
    program.Is = Kind::Mz;
    if (count >= 0x40) {
      int64_t pe = static_cast<uint32_t>(GetLe32(bytes + 0x3c));
      if (pe + 6 <= static_cast<int64_t>(count) && std::memcmp(bytes + pe, "PE\0\0", 4) == 0) {
        program.Is = Kind::Pe;
        program.Machine = GetLe16(bytes + pe + 4);
      }
    }
  }
  return program;
}

std::string Describe(const Program& program) {
  switch (program.Is) {
    case Kind::Elf: return "an ELF program for " + MachineName(program.Is, program.Machine);
    case Kind::Pe: return "a Windows program (PE) for " + MachineName(program.Is, program.Machine);
    case Kind::Mz: return "a DOS program (MZ executable)";
    case Kind::Script: return "a #! script";
    case Kind::Other: break;
  }
  return "neither an ELF, PE or MZ program nor a #! script";
}

// The first bytes of a file, enough for Classify.
std::vector<uint8_t> Front(int fd, int64_t size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<int64_t>(size, 4096)));
  ssize_t n = pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return bytes;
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
      return (program.Is == Kind::Elf && machine) || program.Is == Kind::Script;
    case Kind::Pe:
      *wanted = "a Windows program (PE) for " + MachineName(Kind::Pe, image.Machine);
      return program.Is == Kind::Pe && machine;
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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool OnList(const NameList& list, const std::string& upper) {
  for (int32_t i = 0; i < list.Count; i++) {
    if (UpperAscii(NameOf(list, i)) == upper) return true;
  }
  return false;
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

}  // namespace

size_t TypingDistance(const std::string& a, const std::string& b) { return EditDistance(a, b); }

PackResult Pack(const PackOptions& options, const std::vector<LauncherImage>& images, std::ostream& errors) {
  if (options.HaveBanner && options.Banner.size() > BannerCapacity) {
    throw ToolError("", "banner is " + std::to_string(options.Banner.size()) + " characters, longer than 255",
                    ExitUsage);
  }
  if (options.Files.empty()) throw ToolError("", "pack needs at least one member FILE", ExitUsage);
  // The output is never packed into itself (a second "pack -o OUT *" in one
  // folder): it is left out, as tar leaves out its archive.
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
  if (files.size() > static_cast<size_t>(MaxMembers))
    throw ToolError(files[MaxMembers], "more than 100 members");

  // The image and its base.
  const LauncherImage* image = options.Image;
  Input launcher;
  int64_t imageSize;
  int32_t base = options.Base;
  if (image != nullptr) {
    imageSize = static_cast<int64_t>(image->Size);
    if (!options.BaseGiven) base = image->Base;
  } else {
    launcher = OpenInput(options.Launcher);
    imageSize = launcher.Size;
    image = CarriedImage(launcher, images);
    if (image == nullptr && !options.BaseGiven) {
      throw ToolError(options.Launcher,
                      "not a launcher image this tool carries, so its base is unknown: give --base N",
                      ExitUsage);
    }
    if (image != nullptr && !options.BaseGiven) base = image->Base;
  }
  if (image != nullptr && base != image->Base) {
    throw ToolError(options.Output, std::string("the ") + image->Target +
                                        " launcher reads its data file at " + std::to_string(image->Base) +
                                        ", so a data file at " + std::to_string(base) + " is never found");
  }
  if (imageSize > base) {
    throw ToolError(image != nullptr ? image->Target : options.Launcher,
                    "launcher image is " + std::to_string(imageSize) +
                        " bytes, longer than the data file base " + std::to_string(base));
  }

  // The members: names, sizes and the header, before anything is written.
  std::vector<uint8_t> header(HeaderSize);
  EncodeEmptyHeader(header.data());
  if (options.HaveBanner) {
    CountedString<BannerCapacity> text{};
    AssignBytes(&text, reinterpret_cast<const uint8_t*>(options.Banner.data()),
                static_cast<int32_t>(options.Banner.size()));
    EncodeString(header.data() + BannerField, text);
  }
  std::vector<Input> inputs;
  std::vector<std::string> seen;
  int64_t next = HeaderSize;
  for (size_t i = 0; i < files.size(); i++) {
    const std::string& file = files[i];
    std::string name = UpperAscii(BaseName(file)), stem, ext;
    std::string problem = MemberNameProblem(name, &stem, &ext);
    if (!problem.empty()) throw ToolError(file, problem);
    for (const std::string& other : seen) {
      if (other == name) throw ToolError(file, "duplicate member name " + name);
    }
    seen.push_back(name);
    inputs.push_back(OpenInput(file));
    int64_t size = inputs.back().Size;
    if (size > INT32_MAX) throw ToolError(file, "member is larger than 2147483647 bytes");
    if (next + size > INT32_MAX - static_cast<int64_t>(base)) {
      throw ToolError(file, "data file would be larger than 2147483647 bytes");
    }
    MemberEntry entry{};
    AssignBytes(&entry.Name, reinterpret_cast<const uint8_t*>(stem.data()),
                static_cast<int32_t>(stem.size()));
    AssignBytes(&entry.Ext, reinterpret_cast<const uint8_t*>(ext.data()), static_cast<int32_t>(ext.size()));
    entry.Offset = static_cast<int32_t>(next);
    entry.Size = static_cast<int32_t>(size);
    EncodeEntry(header.data(), static_cast<int32_t>(i + 1), entry);
    next += size;
  }
  PutLe16(header.data() + MemberCountField, static_cast<uint16_t>(files.size()));
  PutLe32(header.data() + NextOffsetField, static_cast<int32_t>(next));

  // A member the launcher never asks for is carried but never written:
  // most likely a slip in a name it does ask for.
  std::vector<MissingMember> missing = MissingMembers(header.data());
  if (!options.Quiet) {
    for (const std::string& name : seen) {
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
  if (!options.Partial) {
    for (const MissingMember& m : missing) {
      Say(errors, options.Output, "missing " + m.Name + ": " + m.Consequence);
    }
    if (!missing.empty()) {
      throw ToolError(options.Output, "not written: " + std::to_string(missing.size()) +
                                          (missing.size() == 1 ? " member" : " members") +
                                          " the launcher asks for " + (missing.size() == 1 ? "is" : "are") +
                                          " missing (--partial packs the set anyway)");
    }
  }

  // The output: never a device, FIFO, socket or folder, and a link only
  // with --force (the link itself is replaced, not what it points to).
  std::string folder = DirectoryName(options.Output);
  std::string name = BaseName(options.Output);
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

  if (!options.Force) {
    // The launcher opens its own file under this one name.
    if (!LauncherOpensItselfAs(name)) {
      throw ToolError(options.Output,
                      "the launcher opens itself only as tolvreen.exe (in any case), so as " + name +
                          " it stops with Runtime error 002" + ForceWrites);
    }
    // A carried image is what its row declares; only another is judged by
    // its first bytes.
    Program launcherKind = image != nullptr ? Declared(*image) : [&] {
      std::vector<uint8_t> front = Front(launcher.File.Get(), launcher.Size);
      return Classify(front.data(), front.size());
    }();
    // Run where it was written, the show writes its members into this
    // folder and removes most of them again. The POSIX launcher writes the
    // upper-case name alone, which reaches a file in other case only where
    // the folder's file system ignores case; DOS and Windows always do.
    bool foldsCase = image != nullptr ? image->FoldsCase : launcherKind.Is != Kind::Elf;
    struct stat folderStatus;
    if (fstat(directory.Get(), &folderStatus) != 0) throw ToolError(folder, std::strerror(errno));
    std::vector<std::string> endangered;
    std::vector<std::string> replaced;  // the names in the folder said to be the show's
    std::vector<std::string> leftByShow;
    if (DIR* listing = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(listing)) {
        std::string upper = UpperAscii(entry->d_name);
        bool written = false;
        for (const AskedMember& a : AskedMembers()) written = written || a.Name == upper;
        if (!written) continue;
        struct stat found, upperFound;
        if (!foldsCase && upper != entry->d_name &&
            (fstatat(directory.Get(), entry->d_name, &found, AT_SYMLINK_NOFOLLOW) != 0 ||
             fstatat(directory.Get(), upper.c_str(), &upperFound, AT_SYMLINK_NOFOLLOW) != 0 ||
             !SameFile(found, upperFound))) {
          continue;
        }
        replaced.push_back(entry->d_name);
        bool removed = OnList(FullShowRemovals, upper) || OnList(CommonRemovals, upper);
        // Beside a launcher file, a picture the show leaves is one that a
        // run of it left there.
        std::string path = (folder == "." ? "" : folder + "/") + entry->d_name;
        if (!removed && outputThere) leftByShow.push_back(path);
        endangered.push_back(path + (removed ? ": the show, run there, would replace it and then delete it"
                                             : !outputThere ? ": the show, run there, would replace it"
                                                            : ": a picture left by a run of the show there, which "
                                                              "the next run replaces"));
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
    if (!endangered.empty()) {
      for (const std::string& line : endangered) Say(errors, "", line);
      if (leftByShow.size() == endangered.size()) {
        std::string names;
        for (const std::string& path : leftByShow) names += " " + path;
        throw ToolError(options.Output, "not written: the show's pictures from its last run are there; remove them "
                                        "(rm" + names + ") or give --force to replace them");
      }
      throw ToolError(options.Output, "not written: the show would replace or delete files in its folder; pack "
                                      "into a folder of its own" + std::string(ForceWrites));
    }
    // The programs it starts must be programs for its system.
    std::string target = image != nullptr ? std::string("the ") + image->Target + " launcher" : "this launcher";
    size_t foreign = 0;
    for (size_t i = 0; i < inputs.size(); i++) {
      const std::string& upper = seen[i];
      if (!OnList(FullShowPrograms, upper) && !OnList(ReaderOnlyPrograms, upper)) continue;
      std::vector<uint8_t> front = Front(inputs[i].File.Get(), inputs[i].Size);
      Program program = Classify(front.data(), front.size());
      std::string wanted;
      if (Starts(launcherKind, program, &wanted)) continue;
      Say(errors, inputs[i].Path,
          "is " + Describe(program) + ", which " + target + " cannot start; it starts " + wanted);
      foreign++;
    }
    if (foreign > 0) {
      if (!options.ForeignHint.empty()) Say(errors, "", options.ForeignHint);
      throw ToolError(options.Output, "not written: " + std::to_string(foreign) +
                                          (foreign == 1 ? " program it starts is" : " programs it starts are") +
                                          " not for " + target + ForceWrites);
    }
  }

  // A program file: executable for whoever may read it, as the umask allows.
  TemporaryFile out(directory.Get(), name, options.Output, 0777);
  int64_t work = options.Image != nullptr ? 0 : launcher.Size;
  for (const Input& input : inputs) work += input.Size;
  Progress progress("packing " + options.Output, work);
  if (options.Image != nullptr) {
    out.Write(image->Bytes, image->Size);
  } else {
    CopyInput(launcher, out);
  }
  std::vector<uint8_t> zeros(CopyPiece, 0);
  for (int64_t padding = base - imageSize; padding > 0;) {
    size_t piece = padding < static_cast<int64_t>(zeros.size()) ? static_cast<size_t>(padding) : zeros.size();
    out.Write(zeros.data(), piece);
    padding -= static_cast<int64_t>(piece);
  }
  out.Write(header.data(), header.size());
  for (const Input& input : inputs) CopyInput(input, out);
  out.Publish(true, true);
  PackResult result;
  result.Target = image != nullptr ? image->Target : "";
  result.Base = base;
  result.Members = static_cast<int32_t>(inputs.size());
  result.Size = base + next;
  return result;
}

}  // namespace ferrolith

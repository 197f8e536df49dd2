// ferrolith new: the sample issue as a maker's starting point; the members
// of a pack from the folders of an issue and the carried programs; release,
// which packs one issue folder for every target; and the whole files the
// maker's commands read and write.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/members.h"
#include "tools/kit.h"
#include "tools/launcherfile.h"
#include "tools/output.h"
#include "tools/sha256.h"
#include "tools/verdict.h"

namespace ferrolith {

namespace {

bool IsProgram(const std::string& name) {
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : UpperAscii(name.substr(dot));
  return ext == ".EXE" || ext == ".COM";
}

std::string Extension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : UpperAscii(name.substr(dot));
}

std::string Joined(const std::vector<std::string>& names, const std::string& between = ", ") {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : between) + name;
  return text;
}

// The names in the folder `path` that `path/*` names (not those that start
// with a dot), sorted.
std::vector<std::string> FolderNames(const std::string& path) {
  DIR* folder = opendir(path.c_str());
  if (folder == nullptr) throw ToolError(path, std::strerror(errno));
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.') names.push_back(entry->d_name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

bool IsFolder(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string Within(const std::string& folder, const std::string& name) {
  return folder == "." ? name : folder + (folder.back() == '/' ? "" : "/") + name;
}

// Writes a carried file into the open folder `directory` as `name`,
// registered in `made` under `relative` before it is made.
void WriteCarried(MadeFiles& made, int directory, const std::string& relative, const std::string& name,
                  const uint8_t* bytes, size_t size, mode_t mode, const std::string& shown) {
  made.AddFile(relative);
  TemporaryFile out(directory, name, shown, mode);
  out.Write(bytes, size);
  out.Publish(false, false);
}

Descriptor OpenFolder(int at, const std::string& name, const std::string& shown) {
  Descriptor folder(openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.Get() < 0) throw ToolError(shown, std::strerror(errno));
  return folder;
}

}  // namespace

std::string MemberTargets(const std::vector<CarriedMember>& carried) {
  return Joined(ProgramTargets(carried));
}

std::vector<std::string> ProgramTargets(const std::vector<CarriedMember>& carried) {
  std::vector<std::string> targets;
  for (const CarriedMember& member : carried) {
    std::string target = member.Target;
    if (target == "any" || target == "source") continue;
    if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
  }
  return targets;
}

std::string NewIssue(const std::string& directory, const std::string& target,
                     const std::vector<CarriedMember>& carried, std::ostream* notes) {
  std::vector<const CarriedMember*> data, programs, sources;
  for (const CarriedMember& member : carried) {
    std::string of = member.Target;
    if (of == "any") data.push_back(&member);
    if (!target.empty() && of == target) programs.push_back(&member);
    if (of == "source") sources.push_back(&member);
  }
  if (!target.empty() && programs.empty()) {
    throw ToolError("", "unknown target '" + target + "' (this ferrolith carries the sample issue for " +
                            MemberTargets(carried) + ")", ExitUsage);
  }

  std::string path = directory;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat status;
  const std::string NotEmpty = "exists and is not empty; new writes only into a new or empty folder";
  bool existing = false;
  if (lstat(path.c_str(), &status) == 0) {
    if (!S_ISDIR(status.st_mode)) throw ToolError(directory, "exists and is not a folder");
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) throw ToolError(directory, std::strerror(errno));
    bool empty = true;
    while (const dirent* entry = readdir(folder)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) empty = false;
    }
    closedir(folder);
    if (!empty) throw ToolError(directory, NotEmpty);
    existing = true;
  } else if (errno != ENOENT) {
    throw ToolError(directory, std::strerror(errno));
  }

  // An empty folder is filled where it stands, so it keeps its mode, owner
  // and inode; a new one is made whole under a temporary name beside it
  // and renamed into place. Either way what was made goes again if new
  // fails or is stopped by a signal.
  std::string parent = DirectoryName(path);
  Descriptor above(open(existing ? path.c_str() : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (above.Get() < 0) throw ToolError(existing ? directory : parent, std::strerror(errno));
  MadeFiles made(above.Get());
  std::string top;  // the folder filled, relative to `above` ("" for itself)
  if (!existing) top = made.AddTemporaryFolder(".ferrolith-new-", directory);
  Descriptor folder = existing ? OpenFolder(above.Get(), ".", directory) : OpenFolder(above.Get(), top, directory);
  if (!existing) {
    mode_t mask = umask(0);
    umask(mask);
    if (fchmod(folder.Get(), 0777 & ~mask) != 0) throw ToolError(directory, std::strerror(errno));
  }
  std::string prefix = top.empty() ? "" : top + "/";
  made.AddFolder(prefix + "members");
  if (mkdirat(folder.Get(), "members", 0777) != 0) throw ToolError(directory + "/members", std::strerror(errno));
  Descriptor members = OpenFolder(folder.Get(), "members", directory + "/members");
  Descriptor own;
  if (!programs.empty()) {
    made.AddFolder(prefix + "members/" + target);
    if (mkdirat(members.Get(), target.c_str(), 0777) != 0) {
      throw ToolError(directory + "/members/" + target, std::strerror(errno));
    }
    own = OpenFolder(members.Get(), target, directory + "/members/" + target);
  }

  std::vector<std::string> madeNames;
  std::string missingPictures;
  for (const CarriedMember* member : data) {
    std::string file = member->Name;
    WriteCarried(made, members.Get(), prefix + "members/" + file, file, member->Bytes, member->Size, 0666,
                 directory + "/members/" + file);
    // Each picture also as a PNG to edit.
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".LBM") == 0) {
      std::string png = file.substr(0, file.size() - 4);
      for (char& c : png) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      png += ".png";
      std::string bytes;
      try {
        bytes = PngFromPicture(member->Bytes, member->Size, directory + "/" + png);
      } catch (const ToolError& error) {
        missingPictures = error.what();
        continue;
      }
      WriteCarried(made, folder.Get(), prefix + png, png, reinterpret_cast<const uint8_t*>(bytes.data()),
                   bytes.size(), 0666, directory + "/" + png);
      madeNames.push_back(png);
    }
  }
  for (const CarriedMember* program : programs) {
    std::string file = program->Name;
    WriteCarried(made, own.Get(), prefix + "members/" + target + "/" + file, file, program->Bytes, program->Size,
                 0777, directory + "/members/" + target + "/" + file);
  }
  for (const CarriedMember* source : sources) {
    std::string text = Utf8FromCp437(std::string(reinterpret_cast<const char*>(source->Bytes), source->Size));
    WriteCarried(made, folder.Get(), prefix + source->Name, source->Name,
                 reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0666, directory + "/" + source->Name);
    madeNames.push_back(source->Name);
  }
  if ((own.Get() >= 0 && fsync(own.Get()) != 0) || fsync(members.Get()) != 0 || fsync(folder.Get()) != 0) {
    throw ToolError(directory, std::strerror(errno));
  }
  if (!existing && renameat(above.Get(), top.c_str(), above.Get(), BaseName(path).c_str()) != 0) {
    if (errno == ENOTEMPTY || errno == EEXIST) throw ToolError(directory, NotEmpty);
    throw ToolError(directory, std::strerror(errno));
  }
  made.Keep();
  if (!missingPictures.empty() && notes != nullptr) {
    *notes << "ferrolith: " << directory << ": no chick.png or l3.png: " << missingPictures << "\n";
  }
  std::sort(madeNames.begin(), madeNames.end(), [](const std::string& a, const std::string& b) {
    // The texts before the pictures, as the maker edits them.
    return (Extension(a) == ".TXT") != (Extension(b) == ".TXT") ? Extension(a) == ".TXT" : a < b;
  });
  return "members/ (the sample's text, note and pictures" +
         (programs.empty() ? std::string(")") : ", and in members/" + target + "/ its " + target + " programs)") +
         ", " + Joined(madeNames);
}

std::vector<std::string> MemberFiles(const std::vector<std::string>& operands, const std::string& target,
                                     const std::vector<std::string>& targets, std::ostream* notes) {
  auto forTarget = [&](const std::string& name) {
    return std::find(targets.begin(), targets.end(), name) != targets.end();
  };
  std::vector<std::string> files;
  for (const std::string& operand : operands) {
    std::string name = BaseName(operand == "/" ? operand : operand.substr(0, operand.find_last_not_of('/') + 1));
    if (!IsFolder(operand)) {
      files.push_back(operand);
      continue;
    }
    if (forTarget(name) && name != target) continue;
    std::vector<std::string> own;
    if (forTarget(name)) {
      // A target's own folder given itself: its files.
      for (const std::string& entry : FolderNames(operand)) files.push_back(Within(operand, entry));
      continue;
    }
    std::string targetFolder = Within(operand, target);
    if (!target.empty() && IsFolder(targetFolder)) own = FolderNames(targetFolder);
    for (const std::string& entry : FolderNames(operand)) {
      std::string file = Within(operand, entry);
      if (IsFolder(file)) {
        // The folders of other targets are theirs; any other is no member
        // (perhaps a target another build carries).
        if (!forTarget(entry) && notes != nullptr) {
          Say(*notes, file, "left out: a folder named after no target this ferrolith carries (pack takes the "
                            "files of " + operand + " and of " + targetFolder + "/)");
        }
        continue;
      }
      // A program of the target's own folder stands in for one of the same
      // name beside it.
      bool replaced = false;
      for (const std::string& mine : own) replaced = replaced || UpperAscii(mine) == UpperAscii(entry);
      if (!replaced) files.push_back(file);
    }
    for (const std::string& mine : own) files.push_back(Within(targetFolder, mine));
  }
  return files;
}

std::string ProgramsTarget(const LauncherImage& image, const std::vector<LauncherImage>& images,
                           const std::vector<CarriedMember>& carried) {
  std::vector<std::string> targets = ProgramTargets(carried);
  auto has = [&](const std::string& t) { return std::find(targets.begin(), targets.end(), t) != targets.end(); };
  if (has(image.Target)) return image.Target;
  for (const LauncherImage& other : images) {
    if (has(other.Target) && other.Size == image.Size && std::equal(image.Bytes, image.Bytes + image.Size, other.Bytes)) {
      return other.Target;
    }
  }
  return "";
}

CarriedPrograms::CarriedPrograms(const std::vector<std::string>& files, const std::string& target,
                                 const std::vector<CarriedMember>& carried) {
  std::vector<std::string> given, unasked;
  for (const std::string& file : files) {
    std::string name = UpperAscii(BaseName(file));
    given.push_back(name);
    bool asked = false;
    for (const AskedMember& a : AskedMembers()) asked = asked || a.Name == name;
    if (!asked) unasked.push_back(name);
  }
  std::vector<const CarriedMember*> taken;
  for (const CarriedMember& member : carried) {
    std::string name = member.Name;
    if (target != member.Target || !IsProgram(name)) continue;
    if (std::find(given.begin(), given.end(), name) != given.end()) continue;
    // A member the launcher never asks for of the same kind is most likely
    // this one misspelled: pack names it, and nothing is put in its place.
    bool misspelled = false;
    for (const std::string& other : unasked) misspelled = misspelled || Extension(other) == Extension(name);
    if (!misspelled) taken.push_back(&member);
  }
  if (taken.empty()) return;
  const char* base = std::getenv("TMPDIR");
  std::string parent = base != nullptr && *base != 0 ? base : "/tmp";
  Above = Descriptor(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (Above.Get() < 0) throw ToolError(parent, std::strerror(errno));
  Made.reset(new MadeFiles(Above.Get()));
  Folder = Within(parent, Made->AddTemporaryFolder("ferrolith-", parent));
  Descriptor folder = OpenFolder(Above.Get(), BaseName(Folder), Folder);
  for (const CarriedMember* member : taken) {
    WriteCarried(*Made, folder.Get(), BaseName(Folder) + "/" + member->Name, member->Name, member->Bytes,
                 member->Size, 0777, Folder + "/" + member->Name);
    Paths.push_back(Folder + "/" + member->Name);
    Names.push_back(member->Name);
  }
}

CarriedPrograms::~CarriedPrograms() = default;

std::vector<std::string> Release(const std::string& issue, const std::string& out, const ReleaseOptions& options,
                                 const std::vector<LauncherImage>& images, const std::vector<CarriedMember>& carried,
                                 std::ostream& notes, std::ostream& errors) {
  std::string members = IsFolder(Within(issue, "members")) ? Within(issue, "members") : issue;
  if (!IsFolder(members)) throw ToolError(issue, "is not a folder: release takes an issue folder, as new makes it");
  std::vector<std::string> targets;
  for (const LauncherImage& image : images) targets.push_back(image.Target);
  if (mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) throw ToolError(out, std::strerror(errno));
  if (!IsFolder(out)) throw ToolError(out, "exists and is not a folder");

  std::vector<std::string> lines, sums, left;
  for (const LauncherImage& image : images) {
    std::string target = image.Target;
    bool own = IsFolder(Within(members, target));
    std::string programs = ProgramsTarget(image, images, carried);
    if (!own && programs.empty()) {
      left.push_back(target);
      continue;
    }
    std::string folder = Within(out, target);
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) throw ToolError(folder, std::strerror(errno));
    PackOptions pack;
    pack.Output = Within(folder, "tolvreen.exe");
    pack.Image = &image;
    pack.Force = options.Force;
    pack.Quiet = options.Quiet;
    pack.Files = MemberFiles({members}, target, targets, options.Quiet ? nullptr : &errors);
    CarriedPrograms taken(pack.Files, programs, carried);
    pack.Files.insert(pack.Files.end(), taken.Paths.begin(), taken.Paths.end());
    if (!options.Quiet) pack.ForeignHint = ForeignProgramsHint(image, pack.Files, members);
    PackResult packed = Pack(pack, images, errors);
    // The tool's own check, as `check` judges it.
    LauncherFile file = OpenLauncherFile(pack.Output, packed.Base, false, images);
    Verdict verdict = Judge(file, false);
    for (const std::string& fault : verdict.Faults) Say(errors, pack.Output, fault);
    if (!verdict.Faults.empty()) throw ToolError(pack.Output, "not sound, so the release stops here");
    sums.push_back(FileSha256(file) + "  " + target + "/tolvreen.exe\n");
    lines.push_back(pack.Output + ": " + target + " launcher, " + std::to_string(packed.Members) + " members, " +
                    std::to_string(packed.Size) + " bytes, sound" +
                    (taken.Names.empty() ? "" : "; the carried " + programs + " programs " + Joined(taken.Names)));
  }
  if (sums.empty()) throw ToolError(issue, "nothing released: this ferrolith carries no programs for its targets");
  std::string text;
  for (const std::string& sum : sums) text += sum;
  WriteWholeFile(Within(out, "SHA256SUMS"), text, 0666);
  if (!left.empty() && !options.Quiet) {
    Say(notes, "", "left out " + Joined(left) + ": this ferrolith carries no programs for " +
                       (left.size() == 1 ? "it" : "them") + "; put your own in " + Within(members, left[0]) + "/");
  }
  return lines;
}

std::string ForeignProgramsHint(const LauncherImage& image, const std::vector<std::string>& files,
                                const std::string& folder) {
  if (image.Size < 2 || image.Bytes[0] != 'M' || image.Bytes[1] != 'Z') return "";
  bool posix = false;
  for (const std::string& file : files) {
    std::string name = UpperAscii(BaseName(file));
    bool started = false;
    for (const NameList* list : {&FullShowPrograms, &ReaderOnlyPrograms}) {
      for (int32_t i = 0; i < list->Count; i++) started = started || UpperAscii(NameOf(*list, i)) == name;
    }
    if (!started) continue;
    char front[4] = {};
    Descriptor program(open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (program.Get() < 0 || read(program.Get(), front, sizeof front) < 2) continue;
    posix = posix || std::memcmp(front, "\x7F" "ELF", 4) == 0 || std::memcmp(front, "#!", 2) == 0;
  }
  if (!posix) return "";
  const std::string target = image.Target;
  return "the " + target + " programs: leave these out, and pack takes the carried ones; or put your own for " +
         target + " in " + Within(folder.empty() ? "DIR" : folder, target) + "/ (ferrolith pack --target " + target +
         " DIR packs a folder's files and those of DIR/" + target + "/)";
}

std::string ReadWholeFile(const std::string& path) {
  Descriptor owned;
  int fd = 0;
  if (path != "-") {
    owned = Descriptor(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (owned.Get() < 0) throw ToolError(path, std::strerror(errno));
    struct stat status;
    if (fstat(owned.Get(), &status) != 0) throw ToolError(path, std::strerror(errno));
    if (S_ISDIR(status.st_mode)) throw ToolError(path, "is a directory");
    if (!S_ISREG(status.st_mode)) throw ToolError(path, "not a regular file");
    fd = owned.Get();
  }
  const std::string shown = path == "-" ? "standard input" : path;
  std::string bytes;
  char piece[1 << 16];
  for (;;) {
    ssize_t n = read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ToolError(shown, std::string("read failed: ") + std::strerror(errno));
    if (n == 0) break;
    bytes.append(piece, static_cast<size_t>(n));
  }
  return bytes;
}

void WriteWholeFile(const std::string& path, const std::string& bytes, unsigned mode) {
  if (path == "-") {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::cout.flush();
    if (!std::cout) throw ToolError("standard output", "write failed");
    return;
  }
  std::string folder = DirectoryName(path);
  std::string name = BaseName(path);
  if (name.empty() || name == "." || name == "..") throw ToolError(path, "names no file");
  Descriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() < 0) throw ToolError(folder, std::strerror(errno));
  std::string kind = OtherKindAt(directory.Get(), name);
  if (!kind.empty()) throw ToolError(path, "is " + kind + "; only a regular file is replaced");
  TemporaryFile out(directory.Get(), name, path, static_cast<mode_t>(mode));
  out.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  out.Publish(true, true);
}

void RefuseOutputThatIsInput(const std::string& input, const std::string& output) {
  if (input == "-" || output == "-") return;
  struct stat in, out;
  if (stat(input.c_str(), &in) != 0 || stat(output.c_str(), &out) != 0) return;
  if (in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
    throw ToolError(output, (input == output ? std::string("is the input") : "is the input " + input + ", the same file") +
                                "; write the output to another file");
  }
}

}  // namespace ferrolith

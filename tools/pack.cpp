// Making a launcher file: the launcher image, zero padding up to the base,
// then the data file. Everything is decided before the output is created
// (names, sizes, the base, the members the launcher needs); then the bytes
// are copied in pieces, so memory stays small whatever the members weigh.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

void Pack(const PackOptions& options, const std::vector<LauncherImage>& images, std::ostream& errors) {
  if (options.HaveBanner && options.Banner.size() > BannerCapacity) {
    throw ToolError("", "banner is " + std::to_string(options.Banner.size()) + " characters, longer than 255",
                    ExitUsage);
  }
  const std::vector<std::string>& files = options.Files;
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

  if (!options.Partial) {
    std::vector<MissingMember> missing = MissingMembers(header.data());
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
}

}  // namespace ferrolith

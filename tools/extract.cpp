// Getting members back out of a launcher file. The names come from the file
// and are not trusted: the verdict (check.cpp) refuses the unsafe ones, and
// each output is created inside the chosen directory only, never through a
// symbolic link, under a temporary name that is renamed into place once the
// member is complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "tools/commands.h"
#include "tools/output.h"

namespace ferrolith {

namespace {

// Programs get execute permission, as DOS runs them by their extension;
// the umask applies as for any new file.
mode_t ModeForName(const std::string& name) {
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : UpperAscii(name.substr(dot + 1));
  return ext == "EXE" || ext == "COM" || ext == "BAT" ? 0777 : 0666;
}

void WriteMember(const LauncherFile& file, const MemberEntry& entry, int directory, const std::string& name,
                 const std::string& shown, bool force) {
  // What --force cannot replace is said as such, with or without it.
  std::string kind = OtherKindAt(directory, name);
  if (!kind.empty() && kind != "a symbolic link") {
    throw ToolError(shown, "is " + kind + "; only a regular file or a link is replaced, even with --force");
  }
  struct stat status;
  if (!force && fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    throw ToolError(shown, "exists; --force replaces it");
  }
  TemporaryFile out(directory, name, shown, ModeForName(name));
  int64_t position = int64_t{file.Base} + entry.Offset;
  if (out.CopyFrom(file.File.Get(), &position, entry.Size, file.Path) != entry.Size) {
    throw ToolError(file.Path, "file ends inside a member (changed while reading?)");
  }
  out.Publish(force, false);
}

}  // namespace

int Extract(const LauncherFile& file, const std::vector<std::string>& names, const ExtractOptions& options,
            std::ostream& log, std::ostream& errors) {
  RequireCompleteHeader(file);
  Verdict verdict = Judge(file, true);
  if (!verdict.LauncherStops.empty() && !options.Force) {
    throw ToolError(file.Path, "refused: the launcher stops on this file: " + verdict.LauncherStops +
                                   " (--force extracts it anyway)");
  }

  int status = ExitOk;
  auto fail = [&](const std::string& about, const std::string& what) {
    Say(errors, about, what);
    status = ExitUnsound;
  };

  // Entries to write: of those with the same name only the last, as the
  // launcher's later copy replaces the earlier one.
  const std::vector<EntryVerdict>& entries = verdict.Entries;
  std::vector<size_t> last;
  for (size_t i = entries.size(); i-- > 0;) {
    bool seen = false;
    for (size_t j : last) seen = seen || entries[j].Name == entries[i].Name;
    if (!seen) last.insert(last.begin(), i);
  }
  std::vector<size_t> chosen;
  if (names.empty()) {
    chosen = last;
  } else {
    std::set<size_t> picked;
    for (const std::string& wanted : names) {
      bool any = false;
      for (size_t i : last) {
        if (UpperAscii(entries[i].Name) == UpperAscii(wanted)) {
          any = true;
          if (picked.insert(i).second) chosen.push_back(i);
        }
      }
      if (!any) fail(file.Path, "no member " + Printable(wanted));
    }
  }

  if (options.Verbose && !options.ToStdout) log << file.Path << ": data file " << DescribeBase(file) << "\n";
  // A header or data file with faults the launcher runs anyway: the members
  // come from the header it reads, and check tells the rest. (A fault of an
  // entry is said where extract refuses it.)
  size_t n = 0;
  for (const std::string& fault : verdict.Faults)
    n += fault.rfind("header: ", 0) == 0 || fault.rfind("data file: ", 0) == 0;
  if (n > 0 && !options.Quiet) {
    Say(errors, file.Path,
        "note: not sound (" + std::to_string(n) + (n == 1 ? " problem" : " problems") +
            ", 'ferrolith check' names them); the members are those the launcher reads, data file " +
            DescribeBase(file));
  }

  Descriptor directory;
  if (!options.ToStdout) {
    // The folder and those above it are made when missing, as mkdir -p
    // makes them.
    const std::string& folder = options.Directory;
    for (size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
      std::string part = folder.substr(0, at);
      if (!part.empty() && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
        throw ToolError(part, std::strerror(errno));
      }
      if (at == std::string::npos) break;
    }
    directory = Descriptor(open(options.Directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() < 0) throw ToolError(options.Directory, std::strerror(errno));
  }
  int64_t work = 0;
  for (size_t i : chosen) work += entries[i].Outside ? 0 : entries[i].Entry.Size;
  Progress progress("extracting from " + file.Path, work);
  for (size_t i : chosen) {
    const EntryVerdict& judged = entries[i];
    std::string where = "entry " + std::to_string(judged.Index) + " \"" + Printable(judged.Name) + "\"";
    if (judged.Outside) {
      fail(file.Path, where + ": refused: the member lies outside the file");
      continue;
    }
    if (options.ToStdout) {
      // The bytes go out as they are; a name that could not be a file does
      // not matter here.
      ReadMemberPieces(file, judged.Entry, [&](const uint8_t* bytes, size_t count) {
        log.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
        if (!log) throw ToolError("standard output", "write failed");
      });
      continue;
    }
    if (!judged.Unsafe.empty()) {
      fail(file.Path, where + ": refused: " + judged.Unsafe);
      continue;
    }
    std::string shown = options.Directory == "." ? judged.Name : options.Directory + "/" + judged.Name;
    try {
      WriteMember(file, judged.Entry, directory.Get(), judged.Name, shown, options.Force);
      if (options.Verbose) log << shown << "\n";
    } catch (const ToolError& error) {
      fail(error.File, error.what());
    }
  }
  return status;
}

}  // namespace ferrolith

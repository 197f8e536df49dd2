#include "tests/support/process_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <sstream>

#include "tests/support/files.h"
#include "tests/support/show.h"

namespace {

std::string Stem(const std::string& file) {
  std::string stem;
  for (char c : file.substr(0, file.find('.')))
    stem += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return stem;
}

// The witnesses' own files.
bool IsLog(const std::string& name) { return name == "log.txt" || name.rfind("seen-", 0) == 0; }

std::set<std::string> Seen(const std::string& folder, const std::string& program) {
  std::set<std::string> names;
  for (const std::string& line : Lines(ReadFileText(folder + "/seen-" + program + ".txt"))) {
    if (!IsLog(line)) names.insert(line);
  }
  return names;
}

std::vector<std::string> TailArguments(const std::string& tail, bool asWords) {
  if (!asWords) return tail.empty() ? std::vector<std::string>{} : std::vector<std::string>{tail};
  std::vector<std::string> words;
  std::istringstream in(tail);
  for (std::string word; in >> word;) words.push_back(word == "\"\"" ? "" : word);
  return words;
}

// A folder on a file system of its own that holds `bytes` at most, taken
// down when the object goes.
struct SmallDisk {
  std::string Folder = MakeFolder();
  bool Mounted = false;
  explicit SmallDisk(size_t bytes) {
    std::string options = "size=" + std::to_string(bytes);
    Mounted = mount("tmpfs", Folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (Mounted) umount2(Folder.c_str(), MNT_DETACH);
  }
};

Outcome RunOne(const ProcessTarget& target, const PreparedLaunch& p) {
  const Launch& launch = p.Setup;
  std::unique_ptr<SmallDisk> disk;
  RunOptions options = target.Options;
  std::string folder;
  if (launch.SmallDisk && target.Disk == ProcessTarget::SmallFileSystem) {
    // Room for the launcher file and the seven members before the picture,
    // a page each, and three pages of the picture.
    const size_t page = 4096;
    disk = std::make_unique<SmallDisk>((p.File.size() + page - 1) / page * page + 10 * page);
    if (!disk->Mounted) ADD_FAILURE() << "no small file system could be mounted (the tests run as root)";
    folder = disk->Folder;
  } else {
    folder = MakeFolder();
    if (launch.SmallDisk) options.FileSizeLimit = SmallDiskBytes;
  }
  WriteFile(folder + "/" + launch.LauncherName, p.File, 0755);
  for (const PlantedFile& f : launch.Planted)
    WriteFile(folder + "/" + f.Name, f.Bytes, f.ReadOnly ? 0444 : f.Program ? 0755 : 0644);
  std::string cwd = launch.FromElsewhere ? MakeFolder() : folder;
  std::vector<std::string> argv = target.Wrapper;
  argv.push_back(folder + "/" + launch.LauncherName);
  for (const std::string& a : TailArguments(launch.Tail, target.TailAsWords)) argv.push_back(a);
  if (launch.Fed) {
    options.Input = WithLineEnds(launch.Input, target.LineEnd);
  } else {
    options.NoInput = true;
  }
  if (launch.ConsoleFull) options.OutputFile = "/dev/full";
  RunResult run = RunProgram(cwd, argv, options);
  int opened = open((folder + "/" + launch.LauncherName).c_str(), O_WRONLY);
  int writeOpenError = opened < 0 ? errno : 0;
  if (opened >= 0) close(opened);

  Outcome o;
  o.WriteOpenError = writeOpenError;
  o.Status = run.Status;
  EXPECT_FALSE(run.TimedOut) << target.Target << ": " << launch.Tail;
  if (!launch.ConsoleFull) o.Console = run.Out;
  o.Failure = ParseFailure(run.Out);
  o.Log = Lines(ReadFileText(cwd + "/log.txt"));
  for (const std::string& line : o.Log) {
    if (line.find(' ') == std::string::npos) o.Found.push_back(Seen(cwd, line));
  }
  for (const std::string& dir : {folder, cwd}) {
    for (const std::string& name : FolderEntries(dir)) {
      if (IsLog(name) || (dir == folder && name == launch.LauncherName)) continue;
      o.Left[name] = ReadFile(dir + "/" + name);
    }
    if (cwd == folder) break;
  }
  return o;
}

// The lines SigBlk, SigIgn and SigCgt of a /proc status, for signals 1 to
// 31 only: the C library's spawn leaves its own signals (32, 33) ignored in
// every program it starts.
std::string ClassicSignals(const std::string& status) {
  std::istringstream in(status);
  std::string result;
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    unsigned long long bits = std::stoull(line.substr(tab + 1), nullptr, 16) & 0x7FFFFFFFull;
    result += line.substr(0, tab) + " " + std::to_string(bits) + "\n";
  }
  return result;
}

}  // namespace

void CheckProgramSignalActions(const LauncherRunner& runner) {
  // The probe reads the status of the process the shell becomes by exec:
  // what it inherited, not the shell's own mask while it waits. Started by
  // a parent that ignores nothing, and by one that ignores what nohup and a
  // shell's background job leave ignored.
  const std::string probe = "#!/bin/sh\nexec grep -E '^Sig(Ign|Cgt|Blk)' /proc/self/status > signals.txt\n";
  for (const std::vector<int>& ignored : {std::vector<int>{}, std::vector<int>{SIGHUP, SIGINT, SIGQUIT}}) {
    if (!ignored.empty() && runner.LeftOut.count(IgnoringParentRow)) {
      std::cout << "[ left out ] " << runner.Target << ": \"" << IgnoringParentRow
                << "\": " << runner.LeftOut.at(IgnoringParentRow) << "\n";
      continue;
    }
    SCOPED_TRACE(ignored.empty() ? "nothing ignored" : "SIGHUP, SIGINT and SIGQUIT ignored");
    RunOptions options = {.NoInput = true, .Ignored = ignored};
    std::string direct = MakeFolder();
    WriteFile(direct + "/probe.sh", probe, 0755);
    ASSERT_EQ(RunProgram(direct, {direct + "/probe.sh"}, options).Status, 0);
    std::vector<TestMember> members = ShowMembers(runner);
    for (TestMember& m : members) {
      if (m.Name == "READER") m.Bytes = TextBytes(probe);
    }
    std::string folder = MakeShow(runner, members);
    RunResult run = RunProgram(folder, {folder + "/" + runner.LauncherName, "x"}, options);
    EXPECT_EQ(run.Status, 0) << runner.Target;
    EXPECT_FALSE(ClassicSignals(ReadFileText(direct + "/signals.txt")).empty());
    EXPECT_EQ(ClassicSignals(ReadFileText(folder + "/signals.txt")),
              ClassicSignals(ReadFileText(direct + "/signals.txt")))
        << runner.Target;
  }
}

Bytes ScriptWitness(const std::string& file, bool readsLine) {
  std::string n = Stem(file);
  if (readsLine) return TextBytes("#!/bin/sh\nread line; echo \"" + n + " got $line\" >> log.txt\n");
  return TextBytes("#!/bin/sh\necho " + n + " >> log.txt\nls > seen-" + n + ".txt\n");
}

LauncherRunner ProcessRunner(const ProcessTarget& target) {
  LauncherRunner runner;
  runner.Target = target.Target;
  runner.Image = target.Image;
  runner.Base = target.Base;
  runner.LauncherName = "tolvreen.exe";
  runner.LineEnd = target.LineEnd;
  runner.Program = target.Program;
  runner.DiskFullWritten = target.Disk == ProcessTarget::FileSizeLimit ? SmallDiskBytes : 0;
  runner.LeftOut = target.LeftOut;
  runner.Run = [target](const std::vector<PreparedLaunch>& launches) {
    std::vector<Outcome> outcomes;
    for (const PreparedLaunch& p : launches) outcomes.push_back(RunOne(target, p));
    return outcomes;
  };
  return runner;
}

// The POSIX file layer on a real folder: DOS's rules for names, and
// members never written through links or into other files' data.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "memberstore/datafile.h"
#include "platform/common.h"
#include "platform/platform.h"
#include "platform/posix/posix.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

int ArgumentCount;
char** Arguments;
uint32_t SignalsToRestore;

// The process's own failure path is not linked here; a failure the file
// layer passes to it is a test failure.
void Check(int32_t error) {
  if (error != 0) ADD_FAILURE() << "Check(" << error << ")";
}
// Nor the command line: these tests have no command tail.
void WalkCommandTail(TailWalk*) {}

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
int32_t Length(const std::string& s) { return static_cast<int32_t>(s.size()); }

class PosixFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeFolder();
    ASSERT_EQ(getcwd(previous_, sizeof previous_), previous_);
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    // Each test is a run of its own, in a folder of its own.
    ForgetCreatedNames();
  }
  void TearDown() override {
    // A test that started a program started the witness too: it goes with
    // the test, as the launcher ends it on its ways out, rather than being
    // left to the kernel's end of it, which a witness not yet at its first
    // step when the test process ends never gets (and which would hold the
    // test's output open).
    EndWitness();
    ASSERT_EQ(chdir(previous_), 0);
  }

  // Creates `name` holding `text` through the file layer.
  int32_t Create(const std::string& name, const std::string& text) {
    FileHandle handle;
    int32_t error = FileCreate(Bytes(name), Length(name), &handle);
    if (error != 0) return error;
    error = FileWrite(handle, Bytes(text), Length(text));
    if (error != 0) return error;
    return FileClose(handle);
  }

  // Opens `name` through the file layer and expects it to hold `text`, or,
  // with a null `text`, not to be there.
  void ExpectOpensTo(const std::string& name, const char* text) {
    FileHandle handle;
    int32_t error = FileOpen(Bytes(name), Length(name), &handle);
    if (text == nullptr) {
      EXPECT_EQ(error, ErrorFileNotFound);
      return;
    }
    ASSERT_EQ(error, 0);
    uint8_t buffer[32];
    int32_t got;
    EXPECT_EQ(FileRead(handle, buffer, sizeof buffer, &got), 0);
    EXPECT_EQ(std::string(buffer, buffer + got), text);
    EXPECT_EQ(FileClose(handle), 0);
  }

  std::string folder_;
  char previous_[4096];
};

// A name this run created, and a file to open found in another case, match
// in every letter from A to Z and in nothing else: the characters beside
// the letters ("@[`{") stay apart.
TEST_F(PosixFiles, EveryLetterAndOnlyALetterIgnoresCase) {
  struct {
    const char* Made;
    const char* Opened;
    bool Created;  // made through the file layer (else planted)
    bool Same;
  } cases[] = {
      {"ABCDEFGH.IJK", "abcdefgh.ijk", true, true},
      {"LMNOPQRS.TUV", "lmnopqrs.tuv", true, true},
      {"WXYZ.BIN", "wxyz.bin", true, true},
      {"wxyz.dat", "WXYZ.DAT", false, true},
      {"@[.BIN", "`{.BIN", true, false},
      {"`{.DAT", "@[.DAT", false, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Made + std::string(" ") + c.Opened);
    if (c.Created) {
      ASSERT_EQ(Create(c.Made, c.Made), 0);
    } else {
      WriteFile(c.Made, c.Made);
    }
    ExpectOpensTo(c.Opened, c.Same ? c.Made : nullptr);
  }
}

TEST_F(PosixFiles, NamesAreExactButAFileToOpenIsFoundInOtherCase) {
  // Opening takes the exact name first, and another case only where the
  // exact name is not there (the launcher's own file from a DOS disk).
  WriteFile("TOLVREEN.EXE", "upper");
  FileHandle handle;
  uint8_t buffer[5];
  ASSERT_EQ(FileOpen(Bytes("tolvreen.exe"), 12, &handle), 0);
  EXPECT_EQ(FileReadExact(handle, buffer, 5), 0);
  EXPECT_EQ(std::string(buffer, buffer + 5), "upper");
  EXPECT_EQ(FileReadExact(handle, buffer, 1), ErrorReadShort);
  EXPECT_EQ(FileClose(handle), 0);
  WriteFile("tolvreen.exe", "lower");
  ASSERT_EQ(FileOpen(Bytes("tolvreen.exe"), 12, &handle), 0);
  EXPECT_EQ(FileReadExact(handle, buffer, 5), 0);
  EXPECT_EQ(std::string(buffer, buffer + 5), "lower");
  EXPECT_EQ(FileClose(handle), 0);

  // Creating, starting and deleting take a name as it stands: a file of
  // the user's in another case is another file, and stays.
  WriteFile("reader.exe", "#!/bin/sh\necho user >> ran.txt\n", 0755);
  EXPECT_EQ(FileDelete(Bytes("READER.EXE"), 10), ErrorFileNotFound);
  EXPECT_EQ(ProgramRun(Bytes("READER.EXE"), 10), ErrorFileNotFound);
  EXPECT_EQ(Create("READER.EXE", "new"), 0);
  EXPECT_EQ(FolderEntries("."),
            (std::set<std::string>{"TOLVREEN.EXE", "tolvreen.exe", "reader.exe", "READER.EXE"}));
  EXPECT_EQ(ReadFileText("reader.exe"), "#!/bin/sh\necho user >> ran.txt\n");
  EXPECT_EQ(FileDelete(Bytes("reader.exe"), 10), 0);
  EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"TOLVREEN.EXE", "tolvreen.exe", "reader.exe"}));
  EXPECT_EQ(access("ran.txt", F_OK), -1);
}

TEST_F(PosixFiles, RefusesNamesThatLeaveTheFolder) {
  ASSERT_EQ(mkdir("sub", 0755), 0);
  FileHandle handle;
  // A name longer than the file layer's buffer leaves no room for its end.
  const std::string names[] = {"sub/x", "/tmp/x", "../x", std::string("a\0b", 3), std::string(256, 'a')};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FileCreate(Bytes(name), Length(name), &handle), ErrorPathNotFound);
    EXPECT_EQ(FileOpen(Bytes(name), Length(name), &handle), ErrorPathNotFound);
    EXPECT_EQ(FileDelete(Bytes(name), Length(name)), ErrorPathNotFound);
  }
  EXPECT_EQ(FolderEntries("."), std::set<std::string>{"sub"});
  EXPECT_TRUE(FolderEntries("sub").empty());
  // A folder is no file: neither opened, nor replaced.
  EXPECT_EQ(FileOpen(Bytes("sub"), 3, &handle), ErrorAccessDenied);
  EXPECT_EQ(FileCreate(Bytes("sub"), 3, &handle), ErrorAccessDenied);
  EXPECT_EQ(FileOpen(Bytes(".."), 2, &handle), ErrorAccessDenied);
}

TEST_F(PosixFiles, NeverWritesThroughALinkOrIntoAnotherName) {
  WriteFile("target", "precious");
  ASSERT_EQ(symlink("target", "LINK.BIN"), 0);
  ASSERT_EQ(symlink("/nonexistent/dangling", "DANGLE.BIN"), 0);
  ASSERT_EQ(link("target", "HARD.BIN"), 0);
  for (const char* name : {"LINK.BIN", "link.bin", "DANGLE.BIN", "HARD.BIN"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Create(name, "member"), 0);
  }
  EXPECT_EQ(ReadFileText("target"), "precious");
  // "link.bin" replaced the file created as "LINK.BIN", which keeps its
  // name: one entry for the name.
  EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"target", "LINK.BIN", "DANGLE.BIN", "HARD.BIN"}));
  struct stat status;
  for (const char* name : {"LINK.BIN", "DANGLE.BIN", "HARD.BIN"}) {
    ASSERT_EQ(lstat(name, &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << name;
    EXPECT_EQ(ReadFileText(name), "member");
  }
}

// Folders with case variants of READER.EXE, the file layer creating
// READER.EXE in them, then opening, starting and deleting "reader.exe":
// that is the file it created, and no other.
TEST_F(PosixFiles, TheFileItCreatedIsTheFileForItsName) {
  struct {
    std::vector<std::string> Planted;
    std::string Replaced;  // the planted entry the create replaces, or ""
  } cases[] = {
      {{}, ""},
      {{"READER.EXE"}, "READER.EXE"},  // the exact name
      {{"reader.exe"}, ""},            // another case: another file
      {{"READER.EXE", "reader.exe"}, "READER.EXE"},
      {{"reader.EXE", "Reader.Exe", "READER.exe"}, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Planted));
    ASSERT_EQ(chdir(MakeFolder().c_str()), 0);
    ForgetCreatedNames();
    for (const std::string& name : c.Planted)
      WriteFile(name, "#!/bin/sh\necho " + name + " >> planted.txt\n", 0755);
    ASSERT_EQ(Create("READER.EXE", "#!/bin/sh\necho ran > ran.txt\n"), 0);
    std::set<std::string> expected(c.Planted.begin(), c.Planted.end());
    expected.erase(c.Replaced);
    expected.insert("READER.EXE");
    EXPECT_EQ(FolderEntries("."), expected);

    FileHandle handle;
    ASSERT_EQ(FileOpen(Bytes("reader.exe"), 10, &handle), 0);
    uint8_t buffer[10];
    EXPECT_EQ(FileReadExact(handle, buffer, 10), 0);
    EXPECT_EQ(std::string(buffer, buffer + 10), "#!/bin/sh\n");
    EXPECT_EQ(FileClose(handle), 0);
    EXPECT_EQ(ProgramRun(Bytes("reader.exe"), 10), 0);
    EXPECT_EQ(ReadFileText("ran.txt"), "ran\n");
    EXPECT_EQ(ReadFileText("planted.txt"), "");
    EXPECT_EQ(FileDelete(Bytes("reader.exe"), 10), 0);
    // The file it created is gone; the variants it did not create stay, and
    // the name no longer reaches any of them.
    expected.erase("READER.EXE");
    expected.insert("ran.txt");
    EXPECT_EQ(FolderEntries("."), expected);
    EXPECT_EQ(FileDelete(Bytes("reader.exe"), 10), ErrorFileNotFound);
    EXPECT_EQ(FileOpen(Bytes("Reader.Exe"), 10, &handle), ErrorFileNotFound);
    for (const std::string& name : c.Planted) {
      if (name != c.Replaced) {
        EXPECT_EQ(ReadFileText(name), "#!/bin/sh\necho " + name + " >> planted.txt\n");
      }
    }
    // A second create of the name replaces the file it created, which keeps
    // the spelling of its first creation.
    ASSERT_EQ(Create("READER.EXE", "1"), 0);
    ASSERT_EQ(Create("reader.exe", "2"), 0);
    EXPECT_EQ(ReadFileText("READER.EXE"), "2");
    expected.insert("READER.EXE");
    EXPECT_EQ(FolderEntries("."), expected);
  }
  ASSERT_EQ(chdir(folder_.c_str()), 0);
}

TEST_F(PosixFiles, AReadOnlyFileIsNotReplaced) {
  // By root, whom permissions do not stop, and by a plain user.
  WriteFile("KEEP.TXT", "old", 0444);
  EXPECT_EQ(Create("KEEP.TXT", "new"), ErrorAccessDenied);
  EXPECT_EQ(ReadFileText("KEEP.TXT"), "old");
  GiveToPlainUser(folder_);
  EXPECT_EQ(AsPlainUser([this] { return static_cast<int>(Create("KEEP.TXT", "new")); }), ErrorAccessDenied);
  EXPECT_EQ(ReadFileText("KEEP.TXT"), "old");
}

TEST_F(PosixFiles, ProgramsGetExecutePermission) {
  mode_t mask = umask(022);
  struct {
    const char* Name;
    mode_t Mode;
  } cases[] = {{"A.EXE", 0755}, {"B.com", 0755}, {"C.BAT", 0755},
               {"D.BIN", 0644}, {"EXE", 0644},   {"F.EXEC", 0644}};
  for (auto& c : cases) {
    EXPECT_EQ(Create(c.Name, "x"), 0);
    struct stat status;
    ASSERT_EQ(stat(c.Name, &status), 0);
    EXPECT_EQ(status.st_mode & 0777, c.Mode) << c.Name;
  }
  umask(mask);
}

TEST_F(PosixFiles, StartsOnlyProgramsInTheFolder) {
  WriteFile("RUN.EXE", "#!/bin/sh\necho ran > ran.txt\n", 0755);
  EXPECT_EQ(ProgramRun(Bytes("RUN.EXE"), 7), 0);
  EXPECT_EQ(ReadFileText("ran.txt"), "ran\n");
  // No search along PATH: "sh" is not in the folder.
  EXPECT_EQ(ProgramRun(Bytes("sh"), 2), ErrorFileNotFound);
}

// A launcher that ends the moment it has started its witness, before the
// witness has run at all (one processor, which the launcher keeps), leaves
// no process behind: the witness, holding the launcher's files as it does,
// would keep this pipe open.
TEST_F(PosixFiles, AWitnessStartedJustBeforeTheLauncherEndsGoesWithIt) {
  for (int round = 0; round < 3; round++) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pid_t launcher = fork();
    ASSERT_GE(launcher, 0);
    if (launcher == 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(sched_getcpu(), &one);
      sched_setaffinity(0, sizeof one, &one);
      sigset_t awaited;
      sigemptyset(&awaited);
      sigaddset(&awaited, SIGVTALRM);
      pid_t witness = StartWitnessProcess(&awaited);
      (void)!write(ends[1], &witness, sizeof witness);
      _exit(0);
    }
    close(ends[1]);
    pid_t witness = 0;
    ASSERT_EQ(read(ends[0], &witness, sizeof witness), static_cast<ssize_t>(sizeof witness));
    ASSERT_GT(witness, 0);
    ASSERT_EQ(waitpid(launcher, nullptr, 0), launcher);
    // The generic path's witness looks once a second; 10 s is far past it.
    struct pollfd gone = {ends[0], POLLIN, 0};
    char byte;
    bool ended = poll(&gone, 1, 10000) == 1 && read(ends[0], &byte, 1) == 0;
    if (!ended) kill(witness, SIGKILL);
    close(ends[0]);
    ASSERT_TRUE(ended) << "the witness of round " << round << " outlived its launcher";
  }
}

// What the system reports reaches the caller as the DOS number, through
// the file operations themselves.
TEST_F(PosixFiles, SystemErrorsComeBackAsDosNumbers) {
  FileHandle handle;
  // ENOENT.
  EXPECT_EQ(FileOpen(Bytes("NONE.BIN"), 8, &handle), ErrorFileNotFound);
  // ELOOP: a link to itself.
  ASSERT_EQ(symlink("LOOP.BIN", "LOOP.BIN"), 0);
  EXPECT_EQ(FileOpen(Bytes("LOOP.BIN"), 8, &handle), ErrorPathNotFound);
  // EMFILE: no descriptor left under the process's limit.
  WriteFile("OPEN.BIN", "x");
  int next = dup(0);
  ASSERT_GE(next, 0);
  close(next);
  struct rlimit files;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  struct rlimit lowered = {static_cast<rlim_t>(next), files.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  int32_t error = FileOpen(Bytes("OPEN.BIN"), 8, &handle);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &files), 0);
  EXPECT_EQ(error, ErrorTooManyOpenFiles);
  // EBADF: a handle already closed.
  ASSERT_EQ(FileOpen(Bytes("OPEN.BIN"), 8, &handle), 0);
  ASSERT_EQ(FileClose(handle), 0);
  uint8_t byte;
  int32_t got;
  EXPECT_EQ(FileRead(handle, &byte, 1, &got), ErrorInvalidHandle);
  // EACCES, as a plain user meets it: a file it may not open, a folder
  // that takes no new file.
  WriteFile("LOCKED.BIN", "x", 0);
  ASSERT_EQ(mkdir("SHUT", 0555), 0);
  GiveToPlainUser(folder_);
  EXPECT_EQ(AsPlainUser([] {
              FileHandle locked;
              return static_cast<int>(FileOpen(Bytes("LOCKED.BIN"), 10, &locked));
            }),
            ErrorAccessDenied);
  EXPECT_EQ(AsPlainUser([] {
              FileHandle made;
              if (chdir("SHUT") != 0) return 255;
              return static_cast<int>(FileCreate(Bytes("NEW.BIN"), 7, &made));
            }),
            ErrorAccessDenied);
  // ENOSPC: a full device.
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(FileWrite(full, Bytes("data"), 4), ErrorWriteShort);
  EXPECT_EQ(FileClose(full), 0);
  // EFBIG: the file size limit, its signal ignored.
  ASSERT_EQ(FileCreate(Bytes("BIG.BIN"), 7, &handle), 0);
  struct rlimit size;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &size), 0);
  struct rlimit small = {2, size.rlim_max};
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ASSERT_EQ(FileSeek(handle, 2), 0);
  error = FileWrite(handle, Bytes("data"), 4);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &size), 0);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(error, ErrorWriteShort);
  EXPECT_EQ(FileClose(handle), 0);
  // EPIPE and ESPIPE are not in the table: a general failure.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  EXPECT_EQ(FileSeek(ends[1], 1), ErrorGeneralFailure);
  previous = signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(FileWrite(ends[1], Bytes("data"), 4), ErrorGeneralFailure);
  EXPECT_EQ(FileClose(ends[1]), 0);
  signal(SIGPIPE, previous);
}

// Bytes that tell every position apart, well beyond one read-ahead.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i++) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST_F(PosixFiles, ReadsEveryByteWhereverItIsPositioned) {
  const std::string bytes = Pattern(300 * 1024 + 17);
  WriteFile("DATA.BIN", bytes);
  WriteFile("OTHER.BIN", bytes.substr(1000));
  FileHandle data, other;
  ASSERT_EQ(FileOpen(Bytes("DATA.BIN"), 8, &data), 0);
  ASSERT_EQ(FileOpen(Bytes("OTHER.BIN"), 9, &other), 0);
  // Each step reads `Count` bytes of one file, after positioning it when
  // `Seek` is not negative; `Other` reads the second file, which is open at
  // the same time, between reads of the first.
  struct {
    bool Other;
    int64_t Seek;
    int32_t Count;
  } steps[] = {
      {false, -1, 2437},                   // the header's read, from the start
      {false, DefaultDataFileBase, 1024},  // forward, within what was read ahead
      {true, -1, 5000},                    // the other file, meanwhile
      {false, 100, 3000},                  // back
      {false, -1, 128 * 1024},             // across the end of a read-ahead
      {false, 5000, 64},                   // back before the read-ahead's start
      {true, 200000, 1024},                // the other file, positioned
      {false, 250000, 1024},               // far forward
      {false, 250000 - 1, 2},              // one byte back
      {false, 131072, 1024},               // back to a buffer's boundary
      {true, -1, 70000},                   // the other file runs on
      {false, 300 * 1024, 64},             // the last bytes: fewer than asked
      {false, 400 * 1024, 1024},           // past the end
      {false, 0, 16},                      // and back to the start
  };
  size_t at[2] = {0, 0};
  const std::string contents[2] = {bytes, bytes.substr(1000)};
  for (auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.Seek) + " " + std::to_string(step.Count));
    int which = step.Other ? 1 : 0;
    FileHandle handle = step.Other ? other : data;
    if (step.Seek >= 0) {
      ASSERT_EQ(FileSeek(handle, static_cast<uint32_t>(step.Seek)), 0);
      at[which] = static_cast<size_t>(step.Seek);
    }
    std::string got(static_cast<size_t>(step.Count), '\0');
    int32_t done = 0;
    while (done < step.Count) {
      int32_t n;
      ASSERT_EQ(FileRead(handle, reinterpret_cast<uint8_t*>(&got[done]), step.Count - done, &n), 0);
      if (n == 0) break;
      done += n;
    }
    const std::string& all = contents[which];
    std::string expected =
        at[which] < all.size() ? all.substr(at[which], static_cast<size_t>(step.Count)) : "";
    EXPECT_EQ(got.substr(0, static_cast<size_t>(done)), expected);
    at[which] += static_cast<size_t>(done);
  }
  EXPECT_EQ(FileClose(data), 0);
  EXPECT_EQ(FileClose(other), 0);
}

TEST_F(PosixFiles, WritesEveryPieceOfFilesWrittenInTurn) {
  const std::string bytes = Pattern(600 * 1024);
  FileHandle first, second;
  ASSERT_EQ(FileCreate(Bytes("FIRST.BIN"), 9, &first), 0);
  ASSERT_EQ(FileCreate(Bytes("SECOND.BIN"), 10, &second), 0);
  // Pieces of many sizes, some larger than the write buffer, to both files
  // in turn.
  const int32_t sizes[] = {1024, 1, 1000, 200 * 1024, 3, 1024, 129 * 1024, 7, 65536};
  std::string written[2];
  size_t at = 0;
  for (int round = 0; at < bytes.size(); round++) {
    int32_t size = sizes[round % (sizeof sizes / sizeof sizes[0])];
    size_t n = std::min(static_cast<size_t>(size), bytes.size() - at);
    int which = round % 2;
    ASSERT_EQ(FileWrite(which ? second : first, Bytes(bytes) + at, static_cast<int32_t>(n)), 0);
    written[which] += bytes.substr(at, n);
    at += n;
  }
  EXPECT_EQ(FileClose(first), 0);
  EXPECT_EQ(FileClose(second), 0);
  EXPECT_EQ(ReadFileText("FIRST.BIN"), written[0]);
  EXPECT_EQ(ReadFileText("SECOND.BIN"), written[1]);
}

TEST_F(PosixFiles, AWriteThatFailsLeavesNothingForTheNextFile) {
  // A full device takes nothing: the write reports it at once, and the
  // files written after it neither report it again nor lose a byte.
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_EQ(FileWrite(full, Bytes("member bytes"), 12), ErrorWriteShort);
  FileHandle next;
  ASSERT_EQ(FileCreate(Bytes("NEXT.BIN"), 8, &next), 0);
  EXPECT_EQ(FileWrite(next, Bytes("next"), 4), 0);
  EXPECT_EQ(FileClose(full), 0);
  EXPECT_EQ(FileClose(next), 0);
  EXPECT_EQ(ReadFileText("NEXT.BIN"), "next");
}

TEST_F(PosixFiles, AFileToOpenIsFoundInOtherCaseInACrowdedFolder) {
  for (int i = 0; i < 1000; i++) WriteFile("file" + std::to_string(i) + ".dat", "");
  WriteFile("Planted.Txt", "planted");
  ASSERT_EQ(Create("NEW.TXT", "made"), 0);
  struct {
    const char* Name;
    const char* Text;  // null: not there
  } cases[] = {{"planted.txt", "planted"}, {"PLANTED.TXT", "planted"}, {"new.txt", "made"},
               {"New.Txt", "made"},        {"FILE999.DAT", ""},        {"MISSING.TXT", nullptr},
               {"file1000.dat", nullptr}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectOpensTo(c.Name, c.Text);
  }
  // A member made under another case is made beside the planted file.
  EXPECT_EQ(Create("PLANTED.TXT", "member"), 0);
  EXPECT_EQ(ReadFileText("PLANTED.TXT"), "member");
  EXPECT_EQ(ReadFileText("Planted.Txt"), "planted");
}

// The rows of the errno table that SystemErrorsComeBackAsDosNumbers leaves,
// each made to happen for real through the file layer. Not reached: ENFILE
// (the whole system out of files), ENOMEM (the kernel out of memory for an
// open), EEXIST (a name that comes back between the unlink and the new
// file of a replacement) and EDQUOT (no file system here keeps quotas).
TEST_F(PosixFiles, TheOtherRowsOfTheErrnoTable) {
  FileHandle handle;
  WriteFile("PLAIN.BIN", "x");
  // ENOTDIR: a link through a file as if it were a folder.
  ASSERT_EQ(symlink("PLAIN.BIN/INSIDE.BIN", "THROUGH.BIN"), 0);
  EXPECT_EQ(FileOpen(Bytes("THROUGH.BIN"), 11, &handle), ErrorPathNotFound);
  // ENAMETOOLONG: a link to a name longer than any folder takes.
  ASSERT_EQ(symlink(std::string(300, 'N').c_str(), "LONG.BIN"), 0);
  EXPECT_EQ(FileOpen(Bytes("LONG.BIN"), 8, &handle), ErrorPathNotFound);
  // EISDIR: deleting a folder.
  ASSERT_EQ(mkdir("FOLDER.BIN", 0755), 0);
  EXPECT_EQ(FileDelete(Bytes("FOLDER.BIN"), 10), ErrorAccessDenied);
  // ETXTBSY: starting a program that is open for writing.
  FileHandle busy;
  ASSERT_EQ(FileCreate(Bytes("BUSY.EXE"), 8, &busy), 0);
  ASSERT_EQ(FileWrite(busy, Bytes("#!/bin/sh\n"), 10), 0);
  EXPECT_EQ(ProgramRun(Bytes("BUSY.EXE"), 8), ErrorAccessDenied);
  EXPECT_EQ(FileClose(busy), 0);
  // EINVAL: a read of less than an event counter's eight bytes.
  int counter = eventfd(1, 0);
  ASSERT_GE(counter, 0);
  uint8_t byte;
  int32_t got;
  EXPECT_EQ(FileRead(counter, &byte, 1, &got), ErrorInvalidAccess);
  EXPECT_EQ(FileClose(counter), 0);
  // EIO: a terminal whose other side is gone.
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  close(slave);
  EXPECT_EQ(FileRead(master, &byte, 1, &got), ErrorDeviceFault);
  EXPECT_EQ(FileClose(master), 0);
  if (!RunningAsRoot()) GTEST_SKIP() << "the rest needs root: a plain user, a mount namespace";
  // EPERM: a plain user deleting another's file in a folder with the
  // sticky bit.
  GiveToPlainUser(folder_);
  ASSERT_EQ(mkdir("STICKY", 01777), 0);
  ASSERT_EQ(chmod("STICKY", 01777), 0);
  WriteFile("STICKY/OTHERS.BIN", "x");
  EXPECT_EQ(AsPlainUser([] {
              if (chdir("STICKY") != 0) return 255;
              return static_cast<int>(FileDelete(Bytes("OTHERS.BIN"), 10));
            }),
            ErrorAccessDenied);
  // EROFS and EBUSY, in a mount namespace of a child's own: a file created
  // in a folder mounted read-only, a file deleted that something is
  // mounted on.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string here = std::filesystem::current_path().string();
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(250);
    if (mount("PLAIN.BIN", "PLAIN.BIN", nullptr, MS_BIND, nullptr) != 0) _exit(251);
    int32_t busyError = FileDelete(Bytes("PLAIN.BIN"), 9);
    if (mount(here.c_str(), here.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, here.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      _exit(252);
    if (chdir(here.c_str()) != 0) _exit(253);
    FileHandle made;
    int32_t readOnlyError = FileCreate(Bytes("NEW.BIN"), 7, &made);
    _exit(busyError == ErrorAccessDenied && readOnlyError == ErrorAccessDenied ? 0
          : busyError != ErrorAccessDenied                                     ? 1
                                                                               : 2);
  }
  int status;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: EBUSY, 2: EROFS not access denied; 250 and on: no namespace";
}

}  // namespace

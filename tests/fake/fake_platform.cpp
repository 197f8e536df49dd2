// The in-memory platform. See fake_platform.h.
#include "tests/fake/fake_platform.h"

#include <ctype.h>
#include <setjmp.h>
#include <string.h>

#include "platform/common.h"
#include "platform/platform.h"

FakeState Fake;

namespace {

struct OpenFile {
  std::string Name;
  size_t Position = 0;
  bool Writable = false;
  bool Open = false;
};

std::vector<OpenFile> Handles;
jmp_buf* Escape;
FakeOutcome Outcome;
int32_t Colour = 7;

std::string NameOf(const uint8_t* name, int32_t length) {
  return std::string(reinterpret_cast<const char*>(name), static_cast<size_t>(length));
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// The stored file that stands for `file`, as on the real targets: the
// file of exactly that name, else one whose name differs only in ASCII
// case; none: Fake.Files.end().
std::map<std::string, std::vector<uint8_t>>::iterator Resolve(const std::string& file) {
  auto exact = Fake.Files.find(file);
  if (exact != Fake.Files.end()) return exact;
  for (auto it = Fake.Files.begin(); it != Fake.Files.end(); ++it) {
    if (Upper(it->first) == Upper(file)) return it;
  }
  return Fake.Files.end();
}

// Counts the call and returns the error it must fail with, if any.
int32_t Count(const std::string& call) {
  Fake.Calls.push_back(call);
  Fake.CallCount++;
  return Fake.CallCount == Fake.FailCall ? Fake.FailError : 0;
}

OpenFile* Lookup(FileHandle handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= Handles.size() || !Handles[handle].Open) return nullptr;
  return &Handles[handle];
}

std::string JoinedTail() {
  std::string tail;
  for (size_t i = 0; i < Fake.CommandLine.size(); i++) {
    if (i) tail += ' ';
    tail += Fake.CommandLine[i];
  }
  return tail;
}

}  // namespace

void FakeReset() {
  Fake = FakeState();
  Handles.clear();
  Colour = 7;
}

FakeOutcome FakeRun(const std::function<void()>& body) {
  jmp_buf here;
  Outcome = FakeOutcome();
  Escape = &here;
  if (setjmp(here) == 0) body();
  Escape = nullptr;
  return Outcome;
}

std::string FakeConsoleText() {
  std::string text;
  for (const FakeCharacter& c : Fake.Console) text += static_cast<char>(c.Byte);
  return text;
}

__attribute__((noinline)) void Check(int32_t error) {
  if (error == 0) return;
  Outcome.Stopped = true;
  Outcome.Error = error;
  Outcome.Place = __builtin_return_address(0);
  longjmp(*Escape, 1);
}

void ProcessExit(int32_t status) {
  Outcome.Exited = true;
  Outcome.Status = status;
  longjmp(*Escape, 1);
}

int32_t ConsoleSetup() { return Count("console-setup"); }

int32_t ConsoleFlush() { return Count("flush"); }

int32_t ConsoleSetColour(int32_t colour) {
  if (int32_t error = Count("colour")) return error;
  Colour = colour;
  return 0;
}

int32_t ConsoleWrite(const uint8_t* bytes, int32_t count) {
  if (int32_t error = Count("write-console")) return error;
  for (int32_t i = 0; i < count; i++) Fake.Console.push_back({bytes[i], Colour});
  return 0;
}

int32_t ConsoleLineEnd() {
  if (int32_t error = Count("line-end")) return error;
  Fake.Console.push_back({'\n', Colour});
  return 0;
}

int32_t ConsoleClear() {
  if (int32_t error = Count("clear")) return error;
  for (const FakeCharacter& c : Fake.Console) Fake.Cleared += static_cast<char>(c.Byte);
  Fake.Console.clear();
  Fake.Clears++;
  return 0;
}

int32_t ConsoleReadLine() {
  if (int32_t error = Count("read-line")) return error;
  size_t end = Fake.Input.find('\n');
  Fake.Input.erase(0, end == std::string::npos ? std::string::npos : end + 1);
  Fake.LinesRead++;
  return 0;
}

void WalkCommandTail(TailWalk* walk) {
  for (char c : JoinedTail()) TailWalkByte(walk, static_cast<uint8_t>(c));
}

int32_t FileOpen(const uint8_t* name, int32_t length, FileHandle* handle) {
  std::string file = NameOf(name, length);
  if (int32_t error = Count("open " + file)) return error;
  auto found = Resolve(file);
  if (found == Fake.Files.end()) return ErrorFileNotFound;
  Handles.push_back({found->first, 0, false, true});
  Fake.OpenHandles++;
  *handle = static_cast<FileHandle>(Handles.size() - 1);
  return 0;
}

int32_t FileCreate(const uint8_t* name, int32_t length, FileHandle* handle) {
  std::string file = NameOf(name, length);
  if (int32_t error = Count("create " + file)) return error;
  // The file that stands for the name, in whatever case, is replaced by a
  // new one of the name asked for.
  auto found = Resolve(file);
  if (found != Fake.Files.end()) Fake.Files.erase(found);
  Fake.Files[file].clear();
  Handles.push_back({file, 0, true, true});
  Fake.OpenHandles++;
  *handle = static_cast<FileHandle>(Handles.size() - 1);
  return 0;
}

int32_t FileSeek(FileHandle handle, uint32_t position) {
  if (int32_t error = Count("seek " + std::to_string(position))) return error;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return ErrorInvalidHandle;
  file->Position = position;
  return 0;
}

int32_t FileRead(FileHandle handle, uint8_t* buffer, int32_t count, int32_t* got) {
  if (int32_t error = Count("read " + std::to_string(count))) return error;
  OpenFile* file = Lookup(handle);
  if (file == nullptr) return ErrorInvalidHandle;
  const std::vector<uint8_t>& bytes = Fake.Files[file->Name];
  size_t available = file->Position < bytes.size() ? bytes.size() - file->Position : 0;
  size_t n = static_cast<size_t>(count) < available ? static_cast<size_t>(count) : available;
  if (Fake.ReadPiece > 0 && n > static_cast<size_t>(Fake.ReadPiece)) n = static_cast<size_t>(Fake.ReadPiece);
  if (n > 0) memcpy(buffer, bytes.data() + file->Position, n);
  file->Position += n;
  *got = static_cast<int32_t>(n);
  return 0;
}

int32_t FileWrite(FileHandle handle, const uint8_t* buffer, int32_t count) {
  if (int32_t error = Count("write " + std::to_string(count))) return error;
  OpenFile* file = Lookup(handle);
  if (file == nullptr || !file->Writable) return ErrorAccessDenied;
  std::vector<uint8_t>& bytes = Fake.Files[file->Name];
  bytes.insert(bytes.end(), buffer, buffer + count);
  return 0;
}

int32_t FileClose(FileHandle handle) {
  OpenFile* file = Lookup(handle);
  if (int32_t error = Count("close " + (file ? file->Name : std::string("?")))) return error;
  if (file == nullptr) return ErrorInvalidHandle;
  file->Open = false;
  Fake.OpenHandles--;
  return 0;
}

int32_t FileDelete(const uint8_t* name, int32_t length) {
  std::string file = NameOf(name, length);
  if (int32_t error = Count("delete " + file)) return error;
  auto found = Resolve(file);
  if (found == Fake.Files.end()) return ErrorFileNotFound;
  Fake.Files.erase(found);
  return 0;
}

int32_t ProgramRun(const uint8_t* name, int32_t length) {
  std::string program = NameOf(name, length);
  Fake.Calls.push_back("run " + program);
  Fake.ProgramsRun.push_back(program);
  return 0;
}

bool ProgramStopRequested() {
  return Fake.StopDuringProgram != 0 &&
         static_cast<int32_t>(Fake.ProgramsRun.size()) >= Fake.StopDuringProgram;
}

// Member extraction and the notice switch. How the launcher file is opened
// and how large a piece is copied at once is the port's (filereading.h).
#include "memberstore/memberstore.h"

#include "memberstore/filereading.h"
#include "platform/platform.h"

int32_t DataFileBase;

// Module state, shared by all calls; calls never overlap. The launcher
// file is open while an ExtractMember call runs, and from one call to the
// next where the port reads it once (filereading.h).
FileHandle LauncherFileHandle;

namespace {

uint8_t HeaderBuffer[HeaderSize];
enum : int32_t { NoticeSwitchLength = 4 };
const CountedString<NoticeSwitchLength> NoticeSwitchText = FromText<NoticeSwitchLength>("/(C)");
// The first argument, as NoticeSwitch reads it: cut to one byte more than
// the switch, so that a longer one never compares equal.
CountedString<NoticeSwitchLength + 1> FirstArgument;

// Copies member `entry` into a new file named `outputName`.
void CopyMember(const MemberEntry& entry, const CountedText& outputName) {
  // A negative field would position before the data file or copy forever;
  // refuse it before anything is created.
  Check(entry.Offset < 0 || entry.Size < 0 ? ErrorInvalidData : 0);
  Check(FileSeek(LauncherFileHandle, static_cast<uint32_t>(DataFileBase) + static_cast<uint32_t>(entry.Offset)));
  int32_t remaining = entry.Size;
  FileHandle output;
  Check(FileCreate(outputName.Chars, outputName.Length, &output));
  while (remaining > 0) {
    int32_t wanted = remaining > CopyBufferSize ? CopyBufferSize : remaining;
    int32_t got;
    Check(FileRead(LauncherFileHandle, CopyBuffer, wanted, &got));
    // The member ends before its Size: the file is damaged or cut. Stop
    // rather than spin on reads that return nothing.
    Check(got == 0 ? ErrorReadShort : 0);
    Check(FileWrite(output, CopyBuffer, got));
    remaining -= got;
  }
  Check(FileClose(output));
}

}  // namespace

bool ExtractMember(const CountedText& launcherFileName, const CountedText& memberName) {
  MemberRequest request;
  MakeRequest(memberName, &request);
  if (LauncherFileToOpen()) {
    Check(FileOpen(launcherFileName.Chars, launcherFileName.Length, &LauncherFileHandle));
    Check(FileSeek(LauncherFileHandle, static_cast<uint32_t>(DataFileBase)));
    Check(FileReadExact(LauncherFileHandle, HeaderBuffer, HeaderSize));
  }

  // The directory has 100 slots; a larger count must not send the search
  // past them.
  int32_t count = GetLe16(HeaderBuffer + MemberCountField);
  Check(count > MaxMembers ? ErrorInvalidData : 0);
  bool written = false;
  for (int32_t i = 1; i <= count; i++) {
    MemberEntry entry = DecodeEntry(HeaderBuffer, i);
    if (!Answers(entry, request)) continue;
    CopyMember(entry, request.Upper);
    written = true;
  }
  if (LauncherFileToClose()) Check(FileClose(LauncherFileHandle));
  return written;
}

void NoticeSwitch() {
  FirstArgument.Length = static_cast<uint8_t>(CommandFirstArg(FirstArgument.Chars, sizeof FirstArgument.Chars));
  if (!Equal(FirstArgument, NoticeSwitchText)) return;
  Check(ConsoleWrite(Notice.Chars, Notice.Length));
  Check(ConsoleFlush());
  Check(ConsoleReadLine());
}

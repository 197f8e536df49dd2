// The launcher's main procedure and its two companions. All of its data is
// fixed here; the member store holds the only buffers.
#include "launcher/launcher.h"

#include "launcher/base.h"
#include "launcher/members.h"
#include "memberstore/memberstore.h"
#include "platform/platform.h"

namespace {

// Each line in a field of its own rather than behind a pointer, so that a
// position-independent image relocates none of them.
const char CreditLines[4][57] = {
    "vorne programmed that.. i'm vorne.... i SUCK...",
    "h4rlowen did the art.. i'm not h4rlowen.... he's cool...",
    "no one would help me out with any fucking ansi..",
    "thanks for reading.. now go make an issue of your own.",
};

void WriteColoured(int32_t colour, const char* text, int32_t length) {
  Check(ConsoleSetColour(colour));
  Check(ConsoleWrite(reinterpret_cast<const uint8_t*>(text), length));
}

// Every character but code 0, the digits and the Latin letters is an accent.
bool InAccentSet(uint8_t c) {
  if (c == 0) return false;
  if (c >= '0' && c <= '9') return false;
  if (c >= 'A' && c <= 'Z') return false;
  if (c >= 'a' && c <= 'z') return false;
  return true;
}

// The bytes and the length of a name of the lists, as the platform takes
// them; a name is counted text, cut to its capacity.
const uint8_t* BytesOf(const char* name) { return reinterpret_cast<const uint8_t*>(name); }

int32_t LengthOf(const char* name) {
  int32_t length = 0;
  while (length < CountedTextCapacity && name[length] != 0) length++;
  return length;
}

// The requests whose files this run wrote: Written[i] for Requests[i].
// A name on the lists whose request wrote nothing is not there, whatever
// the folder holds under it: a file of the user's is neither started nor
// removed.
bool Written[RequestRoom];

bool WasWritten(const NameList& list, int32_t index) { return Written[RequestOf[list.Names[index]]]; }

// Deletes the files of `list`; a name that was not written fails as a file
// that is not there. With `writtenOnly`, a name that is not there is
// passed over. One copy in the program, so that removals fail at one
// place, whichever list the name is on.
__attribute__((noinline)) void DeleteAll(const NameList& list, bool writtenOnly) {
  for (int32_t i = 0; i < list.Count; i++) {
    int32_t error = WasWritten(list, i) ? FileDelete(BytesOf(NameOf(list, i)), LengthOf(NameOf(list, i)))
                                        : static_cast<int32_t>(ErrorFileNotFound);
    if (writtenOnly && error == ErrorFileNotFound) continue;
    Check(error);
  }
}

void RemoveFrom(Mode mode, bool writtenOnly) {
  if (mode == FullShow) DeleteAll(FullShowRemovals, writtenOnly);
  DeleteAll(CommonRemovals, writtenOnly);
}

// Starts the programs in order, those that were written; returns false
// when the process was asked to end while one of them ran, and then starts
// no further one.
bool RunAll(const NameList& list) {
  for (int32_t i = 0; i < list.Count; i++) {
    // Whether the program could be started, and how it ended, does not
    // change the sequence.
    if (WasWritten(list, i)) (void)ProgramRun(BytesOf(NameOf(list, i)), LengthOf(NameOf(list, i)));
    if (ProgramStopRequested()) return false;
  }
  return true;
}

}  // namespace

void StatusLine(bool endLine, const CountedText& text) {
  for (const PrefixPiece& piece : StatusPrefix) WriteColoured(piece.Colour, piece.Text, LengthOf(piece.Text));
  for (int32_t i = 0; i < text.Length; i++) {
    Check(ConsoleSetColour(InAccentSet(text.Chars[i]) ? White : LightGrey));
    Check(ConsoleWrite(text.Chars + i, 1));
  }
  if (endLine) Check(ConsoleLineEnd());
  // The line is on the screen before the launcher goes on, and a console
  // that cannot take it stops the launcher here.
  Check(ConsoleFlush());
}

void RemoveMembers(Mode mode) { RemoveFrom(mode, false); }

void RunLaunchSequence() {
  Mode mode = CommandArgCount() == 0 ? FullShow : ReaderOnly;

  StatusLine(false, TextOf(WaitingLine));
  DataFileBase = ImageDataFileBase;
  for (int32_t i = 0; i < RequestCount; i++) {
    Written[i] = ModeWrites(mode, Requests[i]) && ExtractMember(TextOf(ArchiveName), TextOf(NameOf(Requests[i])));
  }
  EndExtraction();

  bool allRan = RunAll(mode == FullShow ? FullShowPrograms : ReaderOnlyPrograms);
  ProgramsDone();
  if (!allRan) {
    // Asked to end while a program ran: the files on the removal list that
    // were written go, and the process ends as it was asked to, without
    // the credits.
    RemoveFrom(mode, true);
    ProcessExit(0);
  }
  RemoveMembers(mode);

  Check(ConsoleClear());
  // The last credit line is set apart by an empty line and has no line end
  // of its own: the process ends with the cursor after its last character,
  // so the screen holds only the credits when the prompt comes back.
  for (int32_t i = 0; i < 3; i++) StatusLine(true, TextOf(CreditLines[i]));
  Check(ConsoleLineEnd());
  StatusLine(false, TextOf(CreditLines[3]));
  ProcessExit(0);
}

// The launcher's member lists and the texts around them.
#include "launcher/members.h"

namespace {

template <typename T, int32_t N>
constexpr int32_t CountOf(T (&)[N]) {
  return N;
}

// The list of `names`, counted as they are given.
template <typename... Names>
constexpr NameList List(Names... names) {
  static_assert(sizeof...(names) <= NameListRoom, "a name list longer than NameList holds");
  return {static_cast<uint8_t>(sizeof...(names)), {static_cast<uint8_t>(names)...}};
}

// The indices of FileNames.
enum : uint8_t { ReaderRequest, Reader, Clear, Amb2, Normal, Thick, Eight, EightyTwo, Chick, L3, Text, R7 };

}  // namespace

constexpr char FileNames[][NameFieldSize] = {
    "Reader.exe", "reader.exe", "clear.com", "amb2.com", "normal.com", "thick.com",
    "eight.exe",  "82.exe",     "chick.lbm", "l3.lbm",   "text.pas",   "r7.bin",
};

constexpr Request Requests[] = {
    {ReaderRequest, false}, {Clear, false}, {Amb2, false}, {Normal, false}, {Thick, false}, {Eight, true},
    {EightyTwo, true},      {Chick, true},  {L3, true},    {Text, false},   {R7, false},
};

const int32_t RequestCount = CountOf(Requests);
static_assert(CountOf(Requests) <= RequestRoom, "more requests than RequestRoom");

namespace {

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

constexpr bool SameIgnoringCase(const char* a, const char* b) {
  for (; Lower(*a) == Lower(*b); a++, b++) {
    if (*a == 0) return true;
  }
  return false;
}

// The request that writes `name`; RequestCount when none does.
constexpr uint8_t WriterOf(int32_t name) {
  int32_t i = 0;
  while (i < CountOf(Requests) && !SameIgnoringCase(FileNames[Requests[i].Name], FileNames[name])) i++;
  return static_cast<uint8_t>(i);
}

}  // namespace

constexpr uint8_t RequestOf[] = {
    WriterOf(ReaderRequest), WriterOf(Reader), WriterOf(Clear), WriterOf(Amb2),
    WriterOf(Normal),        WriterOf(Thick),  WriterOf(Eight), WriterOf(EightyTwo),
    WriterOf(Chick),         WriterOf(L3),     WriterOf(Text),  WriterOf(R7)};

namespace {

constexpr bool EveryNameIsWritten() {
  for (uint8_t writer : RequestOf) {
    if (writer == CountOf(Requests)) return false;
  }
  return true;
}

}  // namespace

static_assert(EveryNameIsWritten(), "a name of the lists that no request writes");
static_assert(sizeof RequestOf == sizeof FileNames / sizeof FileNames[0], "a writer for every name");

const uint8_t ShowDirectory[] = {Reader, Eight, EightyTwo, R7, Chick, L3, Clear, Thick, Amb2, Normal, Text};
const int32_t ShowDirectoryCount = CountOf(ShowDirectory);
static_assert(CountOf(ShowDirectory) == CountOf(Requests), "the show packs one member for each request");

const NameList FullShowPrograms = List(Eight, Reader, EightyTwo);
const NameList ReaderOnlyPrograms = List(Reader);
const NameList FullShowRemovals = List(Eight, EightyTwo);
const NameList CommonRemovals = List(Reader, Text, Clear, Thick, Normal, Amb2, R7);

const char ArchiveName[] = "tolvreen.exe";

const char WaitingLine[] = "wait...";

const PrefixPiece StatusPrefix[PrefixPieceCount] = {{White, "."}, {LightGrey, "["}, {White, "k3"}, {LightGrey, "] "}};

bool ModeWrites(Mode mode, const Request& request) { return mode == FullShow || !request.FullShowOnly; }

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

const char FileNames[][NameFieldSize] = {
    "Reader.exe", "reader.exe", "clear.com", "amb2.com", "normal.com", "thick.com",
    "eight.exe",  "82.exe",     "chick.lbm", "l3.lbm",   "text.pas",   "r7.bin",
};

const Request Requests[] = {
    {ReaderRequest, false}, {Clear, false}, {Amb2, false}, {Normal, false}, {Thick, false}, {Eight, true},
    {EightyTwo, true},      {Chick, true},  {L3, true},    {Text, false},   {R7, false},
};

const int32_t RequestCount = CountOf(Requests);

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

// The launcher's member lists.
#include "launcher/members.h"

namespace {

template <typename T, int32_t N>
constexpr int32_t CountOf(T (&)[N]) {
  return N;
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

const NameList FullShowPrograms = {3, {Eight, Reader, EightyTwo}};
const NameList ReaderOnlyPrograms = {1, {Reader}};
const NameList FullShowRemovals = {2, {Eight, EightyTwo}};
const NameList CommonRemovals = {7, {Reader, Text, Clear, Thick, Normal, Amb2, R7}};

bool ModeWrites(Mode mode, const Request& request) { return mode == FullShow || !request.FullShowOnly; }

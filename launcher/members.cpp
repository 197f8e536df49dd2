// The launcher's member lists.
#include "launcher/members.h"

namespace {

template <typename T, int32_t N>
constexpr int32_t CountOf(T (&)[N]) {
  return N;
}

const char* const FullShowProgramNames[] = {"eight.exe", "reader.exe", "82.exe"};
const char* const ReaderOnlyProgramNames[] = {"reader.exe"};
const char* const FullShowRemovalNames[] = {"eight.exe", "82.exe"};
const char* const CommonRemovalNames[] = {"reader.exe", "text.pas", "clear.com", "thick.com",
                                          "normal.com", "amb2.com", "r7.bin"};

}  // namespace

const Request Requests[] = {
    {"Reader.exe", false}, {"clear.com", false}, {"amb2.com", false},
    {"normal.com", false}, {"thick.com", false}, {"eight.exe", true},
    {"82.exe", true},      {"chick.lbm", true},  {"l3.lbm", true},
    {"text.pas", false},   {"r7.bin", false},
};

const int32_t RequestCount = CountOf(Requests);

const NameList FullShowPrograms = {FullShowProgramNames, CountOf(FullShowProgramNames)};
const NameList ReaderOnlyPrograms = {ReaderOnlyProgramNames, CountOf(ReaderOnlyProgramNames)};
const NameList FullShowRemovals = {FullShowRemovalNames, CountOf(FullShowRemovalNames)};
const NameList CommonRemovals = {CommonRemovalNames, CountOf(CommonRemovalNames)};

bool ModeWrites(Mode mode, const Request& request) {
  return mode == FullShow || !request.FullShowOnly;
}

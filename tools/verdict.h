// The one judgement of a data file that check prints and extract, list and
// pack act on: the format's invariants, the names extract may write, and
// the members the launcher asks for (launcher/members.h), looked up by the
// member store's own rules (memberstore/membername.h).
#ifndef TOOLS_VERDICT_H
#define TOOLS_VERDICT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "launcher/members.h"
#include "memberstore/membername.h"
#include "tools/launcherfile.h"

namespace ferrolith {

// Why `name` (a member's NAME.EXT) must not be written as a file, or an
// empty string when it may be: a path separator, "..", a drive letter or
// colon, a control character, a blank, a DOS device name, or no name at all.
std::string UnsafeNameReason(const std::string& name);

// Why pack never writes a member named `name` (NAME.EXT, upper case), or an
// empty string when it may: a name that is not safe to extract, or one that
// does not fit 8.3 (a stem of 1 to 8 characters, an extension of up to 3,
// one dot at most, no blank or control character). `stem` and `ext` get the
// two parts, split at the first dot.
std::string MemberNameProblem(const std::string& name, std::string* stem, std::string* ext);

// Whether the launcher started as `name` (a file name without a folder)
// opens its own file: its name is tolvreen.exe, which the launcher finds in
// any case (DOS and Windows ignore case, the POSIX launcher looks for it in
// other case when the exact name is not there).
bool LauncherOpensItselfAs(const std::string& name);

// Whether `upper`, an upper-case file name, is on `list` (whose names the
// launcher upper-cases as it writes its members).
bool OnList(const NameList& list, const std::string& upper);

// Why the launcher, started under the name `file` has, would not open
// `file` itself, or an empty string when it would: a name other than
// tolvreen.exe (in any case), or another file of that name in other case
// in the same folder.
std::string NameProblem(const LauncherFile& file);

// The failure line's opening the launcher writes for `error`, as
// "Runtime error 002".
std::string FailureText(int32_t error);

// The launcher's requests in request order, each upper-cased and split as
// the member store looks it up, with what the launcher does when no entry
// answers it.
struct AskedMember {
  const Request* Asked;
  MemberRequest Lookup;
  std::string Name;  // upper case, "READER.EXE"
  std::string Missing;
};
const std::vector<AskedMember>& AskedMembers();

// A member the launcher asks for that the data file lacks: its upper-case
// name and what the launcher then does.
struct MissingMember {
  std::string Name;
  std::string Consequence;
};

// The members of the launcher's requests (in either mode) that no entry of
// a complete header matches, in request order.
std::vector<MissingMember> MissingMembers(const uint8_t* header);

// One used entry as the verdict sees it.
struct EntryVerdict {
  int32_t Index = 0;
  MemberEntry Entry{};
  std::string Name;      // NAME.EXT, cut to the fields' capacities
  std::string Unsafe;    // why extract refuses the name; empty when it may write it
  bool Outside = false;  // a negative field, or a member reaching past the end of the file
  // The request it answers (upper case), empty when the launcher never
  // asks for it; whether only the full show asks.
  std::string AskedAs;
  bool FullShowOnly = false;
};

// The one judgement of a data file that check, extract and list share.
struct Verdict {
  // Every fault, one line each, "WHERE: FIELD: what is wrong" (WHERE is
  // "file", "header", "data file", "members" or "entry N"). Empty when
  // sound.
  std::vector<std::string> Faults;
  // Why the launcher stops on this file (a header cut short, MemberCount
  // over 100, a member it asks for with a negative field or reaching past
  // the end); empty when it does not.
  std::string LauncherStops;
  // Where the used members end in the data file (the header's end when
  // there are none); bytes after it are never read.
  int64_t MembersEnd = HeaderSize;
  // The used entries, in index order (none when the header is cut short).
  std::vector<EntryVerdict> Entries;
};

// Judges a located launcher file as its launcher reads it: the header at
// its base (a wrong Title included), a header cut short, bytes after the
// last member, a base the caller gave that the image in front does not
// read, a name the launcher does not open the file under (NameProblem,
// unless `renamed`: the file judged as it is once copied under the
// launcher's own name), and, unless `partial`, a member the launcher asks
// for that the file lacks.
Verdict Judge(const LauncherFile& file, bool partial, bool renamed = false);

}  // namespace ferrolith

#endif

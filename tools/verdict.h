// The one judgement of a data file that check prints and extract, list and
// pack act on: the format's invariants, the names extract may write, and
// the members the launcher asks for (launcher/members.h), looked up by the
// member store's own rules (memberstore/membername.h).
#ifndef TOOLS_VERDICT_H
#define TOOLS_VERDICT_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/launcherfile.h"

namespace ferrolith {

// Why `name` (a member's NAME.EXT) must not be written as a file, or an
// empty string when it may be: a path separator, "..", a drive letter or
// colon, a control character, a blank, a DOS device name, or no name at all.
std::string UnsafeNameReason(const std::string& name);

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
};

// The one judgement of a data file that check, extract and list share.
struct Verdict {
  // Every fault, one line each, "WHERE: FIELD: what is wrong" (WHERE is
  // "header", "data file", "members" or "entry N"). Empty when sound.
  std::vector<std::string> Faults;
  // Why the launcher stops on this file whatever it asks for (a header cut
  // short, MemberCount over 100, a negative field); empty when it does not.
  std::string LauncherStops;
  // The used entries, in index order (none when the header is cut short).
  std::vector<EntryVerdict> Entries;
};

// The number of faults a complete header has on its own, without their
// words (for weighing candidate headers); counting
// stops at `limit`, so it returns no more than that.
size_t HeaderFaultCount(const uint8_t* header, int64_t dataLength, size_t limit);

// Judges a located launcher file: its header, a header cut short, a data
// file away from the base the caller gave or from the base of the carried
// image in front of it, and, unless `partial`, a member the launcher asks
// for that the file lacks.
Verdict Judge(const LauncherFile& file, bool partial);

}  // namespace ferrolith

#endif

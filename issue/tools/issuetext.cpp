// issuetext: the text with the numbers the build defines filled in.
//
//   issuetext TEXT OUT
//
// Every {Name} in TEXT that names one of the definitions below is replaced
// by its value, so the text quotes the bases, the record sizes and the
// note's room as the launcher, the tool and the reader have them, and
// never a stale copy. Any other brace is left as it stands.
#include <cstdio>
#include <string>

#include "issue/lib/pager.h"
#include "issue/lib/r7bin.h"
#include "issue/tools/files.h"
#include "memberstore/datafile.h"

namespace {

struct Definition {
  const char* Name;
  long Value;
};

const Definition Definitions[] = {
    {"DefaultDataFileBase", DefaultDataFileBase},
    {"PortableDataFileBase", PortableDataFileBase},
    {"HeaderSize", HeaderSize},
    {"MaxMembers", MaxMembers},
    {"EntrySize", EntrySize},
    {"RecordCount", RecordCount},
    {"RecordSize", RecordSize},
    {"RecordText", RecordText},
    {"RecordBytes", RecordCount* RecordSize},
    {"NoteMaxBytes", NoteMaxBytes},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: issuetext TEXT OUT\n");
    return 2;
  }
  std::string text, error;
  if (!files::Read(argv[1], &text, &error)) return files::Fail(argv[1], error);
  std::string out;
  for (size_t at = 0; at < text.size();) {
    bool filled = false;
    if (text[at] == '{') {
      for (const Definition& d : Definitions) {
        std::string key = std::string("{") + d.Name + "}";
        if (text.compare(at, key.size(), key) == 0) {
          out += std::to_string(d.Value);
          at += key.size();
          filled = true;
          break;
        }
      }
    }
    if (!filled) out += text[at++];
  }
  if (!files::Write(argv[2], out, &error)) return files::Fail(argv[2], error);
  return 0;
}

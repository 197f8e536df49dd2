// showorder: checks the build's list of the show's members against the
// launcher's own member table (launcher/members.cpp), so that every show
// the build packs holds exactly the members the launcher asks for.
//
//   showorder STAMP NAME...
//
// The NAMEs must be the launcher's requests, upper-cased as the member
// store upper-cases them, each once, in any order; then STAMP is written.
// Otherwise each difference is said and the status is 1.
#include <cstdio>
#include <set>
#include <string>

#include "launcher/members.h"
#include "memberstore/membername.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: showorder STAMP NAME...\n");
    return 2;
  }
  std::set<std::string> asked;
  for (int32_t i = 0; i < RequestCount; i++) {
    CountedText upper = UpperCaseName(TextOf(NameOf(Requests[i])));
    asked.insert(std::string(reinterpret_cast<const char*>(upper.Chars), upper.Length));
  }
  std::set<std::string> listed;
  int status = 0;
  for (int i = 2; i < argc; i++) {
    if (!listed.insert(argv[i]).second) {
      std::fprintf(stderr, "showorder: %s stands twice in the show\n", argv[i]);
      status = 1;
    } else if (asked.count(argv[i]) == 0) {
      std::fprintf(stderr, "showorder: %s is in the show, but the launcher does not ask for it "
                   "(launcher/members.cpp)\n", argv[i]);
      status = 1;
    }
  }
  for (const std::string& name : asked) {
    if (listed.count(name) == 0) {
      std::fprintf(stderr, "showorder: the launcher asks for %s, which is not in the show\n", name.c_str());
      status = 1;
    }
  }
  if (status != 0) return status;
  std::FILE* stamp = std::fopen(argv[1], "w");
  if (stamp == nullptr || std::fclose(stamp) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

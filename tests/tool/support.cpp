#include "tests/tool/support.h"

#include <algorithm>

RunResult RunTool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {FERROLITH_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(".", argv, {.NoInput = true, .CaptureErrors = true, .DeadlineSeconds = 120});
}

std::vector<std::string> ListedNames(const std::string& list) {
  std::vector<std::string> names;
  for (size_t at = 0; at < list.size();) {
    size_t end = std::min(list.find(", ", at), list.find(" and ", at));
    names.push_back(list.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + (list.compare(end, 2, ", ") == 0 ? 2 : 5);
  }
  std::sort(names.begin(), names.end());
  return names;
}

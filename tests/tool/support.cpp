#include "tests/tool/support.h"

RunResult RunTool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {FERROLITH_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(".", argv, {.NoInput = true, .CaptureErrors = true, .DeadlineSeconds = 120});
}

// The failure line as the tests read it: "Runtime error NNN at SSSS:OOOO."
// and CR LF, the last thing a launcher that stops writes.
#ifndef TESTS_SUPPORT_FAILURE_H
#define TESTS_SUPPORT_FAILURE_H

#include <stddef.h>

#include <string>

struct FailureLine {
  bool Found = false;
  int Error = 0;
  std::string Place;              // SSSS:OOOO
  size_t At = std::string::npos;  // where the line starts in the output
};

// The failure line that ends `output`; Found is false when it does not end
// with one.
FailureLine ParseFailure(const std::string& output);

// The line for `error` at `place`, as the launcher writes it.
std::string FailureText(int error, const std::string& place);

#endif

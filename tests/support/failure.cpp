#include "tests/support/failure.h"

#include <cstdio>
#include <regex>

FailureLine ParseFailure(const std::string& output) {
  static const std::regex line("Runtime error ([0-9]{3,}) at ([0-9A-F]{4}:[0-9A-F]{4})\\.\r\n$");
  std::smatch m;
  FailureLine result;
  if (std::regex_search(output, m, line)) {
    result.Found = true;
    result.Error = std::stoi(m[1]);
    result.Place = m[2];
    result.At = static_cast<size_t>(m.position(0));
  }
  return result;
}

std::string FailureText(int error, const std::string& place) {
  char number[16];
  std::snprintf(number, sizeof number, "%03d", error);
  return std::string("Runtime error ") + number + " at " + place + ".\r\n";
}

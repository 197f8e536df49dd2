// Whole-file reading and writing for the issue's host tools. A file is
// written under a temporary name and renamed when complete, so a failed
// build step leaves no half file behind for the next step to take.
#ifndef ISSUE_TOOLS_FILES_H
#define ISSUE_TOOLS_FILES_H

#include <string>

namespace files {

bool Read(const std::string& path, std::string* bytes, std::string* error);
bool Write(const std::string& path, const std::string& bytes, std::string* error);
// Reports "FILE: what" on standard error and returns 1, the tools'
// status for a failure.
int Fail(const std::string& path, const std::string& what);

}  // namespace files

#endif

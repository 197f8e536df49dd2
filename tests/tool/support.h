// Helpers for the ferrolith tests: runs of the real build/ferrolith with its
// status and both output streams captured. Folders, files and runs come from
// the test kit (tests/support/), launcher files from its data-file builder.
#ifndef TESTS_TOOL_SUPPORT_H
#define TESTS_TOOL_SUPPORT_H

#include <string>
#include <vector>

#include "tests/support/datafile.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tools/commands.h"

// Where the tool looks for a data file when nothing else tells it, and the
// portable POSIX image's base, as the tool writes them.
inline const std::string DefaultBaseText = std::to_string(DefaultDataFileBase);
inline const std::string PortableBaseText = std::to_string(PortableDataFileBase);

// Runs build/ferrolith with `args` in the working directory, standard input
// from /dev/null; Out and Err hold its two output streams.
RunResult RunTool(const std::vector<std::string>& args);

// The names of a list as the tool writes one ("A, B and C"), sorted.
std::vector<std::string> ListedNames(const std::string& list);

#endif

// The environment of the Wine prefix that a test run shares (prefix.sh),
// for the Windows tests' runs.
#ifndef TESTS_WINDOWS_WINE_H
#define TESTS_WINDOWS_WINE_H

#include "tests/support/process.h"

// `options` with the prefix's environment. Wine writes a console's
// characters to the terminal in the locale's encoding ("?" for a glyph the
// locale lacks), so its runs get a UTF-8 locale, the encoding the tests
// read, whatever locale the tests are run in.
inline RunOptions InPrefix(RunOptions options) {
  options.Environment.insert(options.Environment.end(),
                             {"WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=-all",
                              "WINEDLLOVERRIDES=mscoree,mshtml=,winemenubuilder.exe=d", "LC_ALL=C.UTF-8"});
  options.DeadlineSeconds = 60;
  return options;
}

// The command that starts the Windows program `program` of `folder` under
// Wine, by its full Unix path, which Wine opens as it stands. Given a bare
// name Wine looks it up, and when that fails it hands the name on to its
// start.exe, which searches again and reports no more than "File not
// found"; given the path it opens that file or says why it could not.
inline std::vector<std::string> InWine(const std::string& folder, const std::string& program,
                                       const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv = {WINE_EXECUTABLE, folder + "/" + program};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

#endif

// ferrolith: makes, lists, checks and extracts launcher files (a launcher
// image with a data file appended). This file is the command line: options,
// help texts and exit statuses; the commands themselves live in the library
// declared in tools/ferrolith.h.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/ferrolith.h"

using namespace ferrolith;

namespace {

constexpr const char* Version = "ferrolith 0.2";

const char Help[] =
    "Usage: ferrolith COMMAND [OPTION]... [ARG]...\n"
    "Makes, lists, checks and extracts launcher files: a launcher image with a data\n"
    "file of members appended.\n"
    "\n"
    "Commands:\n"
    "  pack     write a launcher file from a launcher image and member files\n"
    "  list     show the members of a launcher file\n"
    "  check    report everything that makes a launcher file unsound\n"
    "  extract  write members of a launcher file into a directory\n"
    "\n"
    "  -h, --help     show this text ('ferrolith COMMAND --help' for a command)\n"
    "      --version  show the version\n"
    "\n"
    "The data file is looked for at --base N (default 9008) and, where no header\n"
    "is there, 256 bytes before a data file title elsewhere in the file (of\n"
    "several, the first whose header holds together best).\n"
    "\n"
    "Exit status: 0 success, 1 a file that is not sound or could not be read or\n"
    "written, 2 a usage error.\n";

const char PackHelp[] =
    "Usage: ferrolith pack -o OUT --launcher IMAGE [--base N] [--banner TEXT] FILE...\n"
    "Writes OUT: the launcher IMAGE padded with zero bytes to the base (default\n"
    "9008), then a data file carrying each FILE as a member named after it (upper\n"
    "case, 8.3), back to back in argument order.\n"
    "  -o, --output OUT       the launcher file to write (replaced when complete)\n"
    "      --launcher IMAGE   the launcher image; not longer than the base\n"
    "      --base N           the data file's position in OUT (default 9008)\n"
    "      --banner TEXT      the header's banner instead of the Notice (at most 255)\n"
    "  -h, --help             show this text\n";

const char ListHelp[] =
    "Usage: ferrolith list [--base N] [--json] FILE\n"
    "Shows the directory of FILE, a line a used entry: index, NAME.EXT, offset in\n"
    "the data file, position in FILE and size; then the totals and where the data\n"
    "file starts.\n"
    "      --base N           look for the data file at N first (default 9008)\n"
    "      --json             print one JSON document instead of the table\n"
    "  -h, --help             show this text\n";

const char CheckHelp[] =
    "Usage: ferrolith check [--base N] FILE\n"
    "Reports each violation of the data file format in FILE on a line of its own,\n"
    "naming the entry and the field, then a verdict. Exit status 0 when FILE is\n"
    "sound, 1 when it is not.\n"
    "      --base N           the data file must start at N (without it: at 9008,\n"
    "                         or wherever its title shows it)\n"
    "  -h, --help             show this text\n";

const char ExtractHelp[] =
    "Usage: ferrolith extract [--base N] [-C DIR] [--force] FILE [NAME]...\n"
    "Writes the members NAME (NAME.EXT, any case), or all members, into DIR under\n"
    "their NAME.EXT. Names that could leave DIR or reach a device are refused;\n"
    "nothing is written through a symbolic link.\n"
    "      --base N           look for the data file at N first (default 9008)\n"
    "  -C, --directory DIR    write into DIR (default: the working directory)\n"
    "  -f, --force            replace existing files (a link itself, not its target)\n"
    "  -v, --verbose          say where the data file is and name each file written\n"
    "  -h, --help             show this text\n";

// The command whose help a usage error points to.
std::string CurrentCommand;

[[noreturn]] void Usage(const std::string& what) {
  std::string help = CurrentCommand.empty() ? "ferrolith --help" : "ferrolith " + CurrentCommand + " --help";
  throw ToolError("", what + " (see '" + help + "')", ExitUsage);
}

int32_t ParseBase(const std::string& text) {
  // Decimal, or hexadecimal with 0x; a leading zero does not mean octal.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = text.c_str() + (hex ? 2 : 0);
  char* end = nullptr;
  errno = 0;
  long long value = std::strtoll(digits, &end, hex ? 16 : 10);
  if (*digits < '0' || *end != 0 || errno != 0 || value < 0 || value > INT32_MAX - HeaderSize) {
    Usage("invalid base '" + text + "'");
  }
  return static_cast<int32_t>(value);
}

enum : int { OptBase = 256, OptBanner, OptLauncher, OptJson, OptVersion };

// Runs getopt_long over a command's arguments (GNU style: options and
// operands in any order, "--" ends the options, "--opt=value" and
// "-C DIR" / "-CDIR"). Calls `handle` for each option; returns the operands.
template <typename Handle>
std::vector<std::string> ParseOptions(int argc, char** argv, const char* shortOptions, const option* longOptions,
                                      Handle handle) {
  opterr = 0;
  optind = 0;
  std::string optstring = std::string(":") + shortOptions;
  for (;;) {
    int c = getopt_long(argc, argv, optstring.c_str(), longOptions, nullptr);
    if (c == -1) break;
    if (c == '?') {
      if (optopt != 0) Usage(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
      Usage("unknown option '" + std::string(argv[optind - 1]) + "'");
    }
    if (c == ':') Usage("option '" + std::string(argv[optind - 1]) + "' needs a value");
    handle(c, optarg ? std::string(optarg) : std::string());
  }
  return std::vector<std::string>(argv + optind, argv + argc);
}

int RunPack(int argc, char** argv) {
  static const option longOptions[] = {{"output", required_argument, nullptr, 'o'},
                                       {"launcher", required_argument, nullptr, OptLauncher},
                                       {"base", required_argument, nullptr, OptBase},
                                       {"banner", required_argument, nullptr, OptBanner},
                                       {"help", no_argument, nullptr, 'h'},
                                       {nullptr, 0, nullptr, 0}};
  PackOptions options;
  bool help = false;
  options.Files = ParseOptions(argc, argv, "o:h", longOptions, [&](int c, const std::string& value) {
    if (c == 'o') options.Output = value;
    if (c == OptLauncher) options.Launcher = value;
    if (c == OptBase) options.Base = ParseBase(value);
    if (c == OptBanner) {
      options.Banner = value;
      options.HaveBanner = true;
    }
    if (c == 'h') help = true;
  });
  if (help) {
    std::cout << PackHelp;
    return ExitOk;
  }
  if (options.Output.empty()) Usage("pack needs -o OUT");
  if (options.Launcher.empty()) Usage("pack needs --launcher IMAGE");
  if (options.HaveBanner && options.Banner.size() > BannerCapacity) {
    Usage("banner is " + std::to_string(options.Banner.size()) + " characters, longer than 255");
  }
  Pack(options);
  return ExitOk;
}

// The options every reading command takes.
struct ReadOptions {
  int32_t Base = DefaultBase;
  bool BaseGiven = false;
  bool Help = false;
};

std::string OneFile(const std::vector<std::string>& operands, const char* command) {
  if (operands.empty()) Usage(std::string(command) + " needs a FILE");
  if (operands.size() > 1) Usage("unexpected argument '" + operands[1] + "'");
  return operands[0];
}

int RunList(int argc, char** argv) {
  static const option longOptions[] = {{"base", required_argument, nullptr, OptBase},
                                       {"json", no_argument, nullptr, OptJson},
                                       {"help", no_argument, nullptr, 'h'},
                                       {nullptr, 0, nullptr, 0}};
  ReadOptions read;
  bool json = false;
  std::vector<std::string> operands = ParseOptions(argc, argv, "h", longOptions, [&](int c, const std::string& v) {
    if (c == OptBase) read.Base = ParseBase(v), read.BaseGiven = true;
    if (c == OptJson) json = true;
    if (c == 'h') read.Help = true;
  });
  if (read.Help) {
    std::cout << ListHelp;
    return ExitOk;
  }
  LauncherFile file = OpenLauncherFile(OneFile(operands, "list"), read.Base, read.BaseGiven);
  if (json) {
    WriteJson(std::cout, file);
  } else {
    WriteTable(std::cout, file);
  }
  return ExitOk;
}

int RunCheck(int argc, char** argv) {
  static const option longOptions[] = {{"base", required_argument, nullptr, OptBase},
                                       {"help", no_argument, nullptr, 'h'},
                                       {nullptr, 0, nullptr, 0}};
  ReadOptions read;
  std::vector<std::string> operands = ParseOptions(argc, argv, "h", longOptions, [&](int c, const std::string& v) {
    if (c == OptBase) read.Base = ParseBase(v), read.BaseGiven = true;
    if (c == 'h') read.Help = true;
  });
  if (read.Help) {
    std::cout << CheckHelp;
    return ExitOk;
  }
  std::string path = OneFile(operands, "check");
  LauncherFile file = OpenLauncherFile(path, read.Base, read.BaseGiven);
  std::vector<std::string> found = CheckLauncherFile(file);
  for (const std::string& line : found) std::cout << path << ": " << line << "\n";
  if (found.empty()) {
    int32_t used = UsedEntries(file.Header.data());
    std::cout << path << ": sound: " << used << (used == 1 ? " member" : " members") << ", data file "
              << DescribeBase(file) << "\n";
    return ExitOk;
  }
  std::cout << path << ": not sound: " << found.size() << (found.size() == 1 ? " problem" : " problems")
            << ", data file " << DescribeBase(file) << "\n";
  return ExitUnsound;
}

int RunExtract(int argc, char** argv) {
  static const option longOptions[] = {{"base", required_argument, nullptr, OptBase},
                                       {"directory", required_argument, nullptr, 'C'},
                                       {"force", no_argument, nullptr, 'f'},
                                       {"verbose", no_argument, nullptr, 'v'},
                                       {"help", no_argument, nullptr, 'h'},
                                       {nullptr, 0, nullptr, 0}};
  ReadOptions read;
  ExtractOptions options;
  std::vector<std::string> operands =
      ParseOptions(argc, argv, "C:fvh", longOptions, [&](int c, const std::string& v) {
        if (c == OptBase) read.Base = ParseBase(v), read.BaseGiven = true;
        if (c == 'C') options.Directory = v;
        if (c == 'f') options.Force = true;
        if (c == 'v') options.Verbose = true;
        if (c == 'h') read.Help = true;
      });
  if (read.Help) {
    std::cout << ExtractHelp;
    return ExitOk;
  }
  if (operands.empty()) Usage("extract needs a FILE");
  if (options.Directory.empty()) Usage("-C needs a directory");
  LauncherFile file = OpenLauncherFile(operands[0], read.Base, read.BaseGiven);
  std::vector<std::string> names(operands.begin() + 1, operands.end());
  return Extract(file, names, options, std::cout, std::cerr);
}

int Run(int argc, char** argv) {
  if (argc < 2) Usage("no command given");
  std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    std::cout << Help;
    return ExitOk;
  }
  if (command == "--version") {
    std::cout << Version << "\n";
    return ExitOk;
  }
  if (command == "help") {
    if (argc < 3) {
      std::cout << Help;
      return ExitOk;
    }
    command = argv[2];
    const char* text = command == "pack"      ? PackHelp
                       : command == "list"    ? ListHelp
                       : command == "check"   ? CheckHelp
                       : command == "extract" ? ExtractHelp
                                              : nullptr;
    if (text == nullptr) Usage("unknown command '" + command + "'");
    std::cout << text;
    return ExitOk;
  }
  CurrentCommand = command;
  if (command == "pack") return RunPack(argc - 1, argv + 1);
  if (command == "list") return RunList(argc - 1, argv + 1);
  if (command == "check") return RunCheck(argc - 1, argv + 1);
  if (command == "extract") return RunExtract(argc - 1, argv + 1);
  CurrentCommand.clear();
  if (!command.empty() && command[0] == '-') Usage("unknown option '" + command + "'");
  Usage("unknown command '" + command + "'");
}

void Report(const std::string& file, const std::string& what) {
  std::cout.flush();
  if (file.empty()) {
    std::cerr << "ferrolith: " << what << "\n";
  } else {
    std::cerr << "ferrolith: " << file << ": " << what << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  int status;
  try {
    status = Run(argc, argv);
  } catch (const ToolError& error) {
    Report(error.File, error.what());
    status = error.Status;
  } catch (const std::bad_alloc&) {
    Report("", "out of memory");
    status = ExitUnsound;
  } catch (const std::exception& error) {
    Report("", error.what());
    status = ExitUnsound;
  }
  std::cout.flush();
  if (!std::cout) {
    Report("standard output", "write failed");
    if (status == ExitOk) status = ExitUnsound;
  }
  return status;
}

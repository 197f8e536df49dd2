// ferrolith: makes, lists, checks and extracts launcher files (a launcher
// image with a data file appended). This file is the command line: options,
// help texts and exit statuses; the commands themselves live in the library
// declared in tools/commands.h.
#include <getopt.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <algorithm>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "tools/commands.h"
#include "tools/images.h"
#include "tools/kit.h"
#include "tools/output.h"
#include "tools/progress.h"
#include "tools/web.h"

using namespace ferrolith;

namespace {

constexpr const char* Version = "ferrolith 0.3";
constexpr const char* Copyright = "Copyright (C) 2026 the tolvreen and ferrolith authors.";

// The commands are typed out here by hand and not taken from the Commands table, so a command
// added or renamed there needs its line here too. The carried targets are left out because
// HelpText appends them at run time.
const char Help[] =
    "Usage: ferrolith COMMAND [OPTION]... [ARG]...\n"
    "Makes, lists, checks and extracts launcher files: a launcher image with a data\n"
    "file of members appended.\n"
    "\n"
    "Commands:\n"
    "  pack     write a launcher file from member files, behind a carried launcher\n"
    "           image (--target) or one of your own (--launcher)\n"
    "  list     show the members of launcher files\n"
    "  check    report everything that makes launcher files unsound\n"
    "  extract  write members of a launcher file into a directory\n"
    "  new      start an issue of your own from the sample issue\n"
    "  text     write the issue's text (R7.BIN) or the author's note (TEXT.PAS)\n"
    "           from UTF-8 text, or either back as UTF-8\n"
    "  picture  write a picture (an IFF PBM .LBM) from a PNG file\n"
    "  release  pack an issue folder for every target, each checked, with\n"
    "           SHA256SUMS\n"
    "  web      write a web page that plays a DOS launcher file in the browser\n"
    "\n"
    "  -h, --help     show this text ('ferrolith COMMAND --help' for a command)\n"
    "      --version  show the version and the targets carried\n"
    "\n"
    "The data file is read where its launcher reads it: at --base N when given,\n"
    "else at the base of the carried launcher image the file starts with, whatever\n"
    "stands there. Behind an image of another build it is found by its title: the\n"
    "one place that carries it (several are refused as ambiguous: give --base).\n"
    "\n"
    "Exit status: 0 success, 1 a file that is not sound or could not be read or\n"
    "written, 2 a usage error.\n";

// The targets are not part of this text: RunPack writes them after it for 'pack --help'. The same
// holds for the texts of new, release and web, which get their last lines from RunNew, RunRelease
// and RunWeb.
const char PackHelp[] =
    "Usage: ferrolith pack -o OUT [--target TARGET] [--banner TEXT] FILE...\n"
    "   or: ferrolith pack -o OUT --launcher IMAGE [--base N] [--banner TEXT] FILE...\n"
    "Writes OUT: a launcher image padded with zero bytes to its data file base,\n"
    "then a data file carrying each FILE as a member named after it (upper case,\n"
    "8.3), back to back in argument order, and ends with a line naming OUT, the\n"
    "launcher, the base, the member count and the size. A FILE that is a folder\n"
    "stands for the files DIR/* names and those of DIR/TARGET/, the programs of\n"
    "your own for TARGET (a folder named after another target is left out). The\n"
    "programs the set lacks are taken from those this ferrolith carries for\n"
    "TARGET, and named in a note. Refused, naming why: a set\n"
    "that lacks a member the launcher asks for; unless --force, an OUT not named\n"
    "tolvreen.exe (the one name the launcher opens itself under), an OUT in a\n"
    "folder that holds members being packed or files the show writes or removes\n"
    "(pack into a folder of its own), and a program it starts that is not for the\n"
    "launcher's system. OUT itself is never packed; a member the launcher never\n"
    "asks for is named in a note.\n"
    "  -o, --output OUT       the launcher file to write (replaced when complete;\n"
    "                         never a device, FIFO, socket or directory)\n"
    "  -t, --target TARGET    the carried launcher image to use (default posix)\n"
    "      --launcher IMAGE   a launcher image file instead; not longer than the base\n"
    "      --base N           the data file's position in OUT: the base IMAGE was\n"
    "                         built with (needed unless IMAGE is a carried one)\n"
    "      --banner TEXT      the header's Banner instead of the Notice (at most 255);\n"
    "                         the launcher never displays it (\"/(C)\" shows its own\n"
    "                         Notice), only list and other readers do\n"
    "      --partial          pack a set that lacks members the launcher asks for\n"
    "  -f, --force            write OUT despite the refusals above, and replace a\n"
    "                         symbolic link at OUT (the link itself)\n"
    "  -q, --quiet            no notes, no progress and no closing line\n"
    "  -h, --help             show this text\n";

const char ListHelp[] =
    "Usage: ferrolith list [--base N] [--json] [--sha256] FILE...\n"
    "Shows the directory of each FILE, a line a used entry: index, NAME.EXT, offset\n"
    "in the data file, position in FILE and size; then the totals and where the\n"
    "data file starts. A member that reaches past the end of the file is marked.\n"
    "      --base N           read the data file at N (the base its launcher reads)\n"
    "      --json             print one JSON document instead of the table (an\n"
    "                         array of them for several files; a file that cannot\n"
    "                         be read is an object with its \"error\")\n"
    "      --sha256           show each member's SHA-256 too\n"
    "  -q, --quiet            no progress display\n"
    "  -h, --help             show this text\n";

const char CheckHelp[] =
    "Usage: ferrolith check [--base N] [--partial] [--json | --explain] FILE...\n"
    "Judges the header the launcher in front of the data file reads and reports\n"
    "each fault in each FILE on a line of its own, naming the entry and the field,\n"
    "then a verdict: names extract refuses, members the launcher asks for that are\n"
    "missing, bytes after the last member, a wrong Title. Exit status 0 when every\n"
    "FILE is sound, 1 when one is not.\n"
    "      --base N           read the data file at N (without it: at the base of the\n"
    "                         carried launcher image in front, or where the one\n"
    "                         title shows it behind an image of another build)\n"
    "      --partial          do not ask for the members the launcher needs\n"
    "      --json             one JSON document a file (an array for several): sound\n"
    "                         or not, the base, each fault; or the file's \"error\"\n"
    "      --explain          what the launcher does with each FILE, step by step:\n"
    "                         what it writes, starts and removes in both modes, what\n"
    "                         \"/(C)\" shows, where and with which error it stops\n"
    "  -q, --quiet            no progress display\n"
    "  -h, --help             show this text\n";

const char ExtractHelp[] =
    "Usage: ferrolith extract [--base N] [-C DIR] [--force] FILE [NAME]...\n"
    "   or: ferrolith extract -O FILE NAME\n"
    "Writes the members NAME (NAME.EXT, any case), or all members, into DIR under\n"
    "their NAME.EXT. Names that could leave DIR or reach a device are refused;\n"
    "nothing is written through a symbolic link. The members are those of the\n"
    "header the launcher reads; a file the launcher would stop on (MemberCount over\n"
    "100, a member it asks for with a negative offset or size or past the end) is\n"
    "refused as a whole.\n"
    "      --base N           read the data file at N (the base its launcher reads)\n"
    "  -C, --directory DIR    write into DIR, made when missing (default: the\n"
    "                         working directory)\n"
    "  -O, --stdout           write the one member NAME to standard output\n"
    "  -f, --force            replace existing files and links (a link itself, not\n"
    "                         its target; never a device or FIFO), and extract from\n"
    "                         a file the launcher would stop on\n"
    "  -v, --verbose          say where the data file is and name each file written\n"
    "  -q, --quiet            no notes and no progress display\n"
    "  -h, --help             show this text\n";

const char NewHelp[] =
    "Usage: ferrolith new [--target TARGET] DIR\n"
    "Writes the sample issue into DIR (a new folder, or an empty one, which keeps\n"
    "its mode and owner) as the start of an issue of your own: DIR/members/ with\n"
    "the members every target shares (R7.BIN, TEXT.PAS and the pictures), and\n"
    "beside it what you edit: text.txt (the issue's text) and note.txt (the\n"
    "author's note), both UTF-8, and the pictures chick.png and l3.png. The\n"
    "programs come from those ferrolith carries for each target when it packs;\n"
    "programs of your own for a target go in DIR/members/TARGET/. Make the\n"
    "members again with 'ferrolith text' and 'ferrolith picture', then pack them\n"
    "for one target or for all:\n"
    "  ferrolith pack --target dos -o out/tolvreen.exe DIR/members\n"
    "  ferrolith release DIR out\n"
    "Ends with a line saying what it made and what comes next.\n"
    "  -t, --target TARGET    also TARGET's programs, in DIR/members/TARGET/\n"
    "  -q, --quiet            print no notes and no closing line\n"
    "  -h, --help             show this text\n";

const char TextHelp[] =
    "Usage: ferrolith text [--note] [--replace] IN -o OUT\n"
    "   or: ferrolith text --decode [--note] IN [-o OUT]\n"
    "Writes the issue's text as the reader reads it (R7.BIN: 760 lines of up to 77\n"
    "characters; longer lines are wrapped between words) from the UTF-8 text IN,\n"
    "in the DOS character set (code page 437, whose glyphs for the bytes 1 to 31,\n"
    "such as the smiley U+263A, stand for those bytes; not those of the tab and\n"
    "the line ends). Every character that set lacks, and the line where the text\n"
    "outgrows the reader's lines, is named with its line and column, and then\n"
    "the text is refused; nothing is written then. IN or OUT '-' is standard input\n"
    "or output; OUT is never IN.\n"
    "  -o, --output OUT       the file to write (replaced when complete)\n"
    "  -n, --note             write the author's note instead (TEXT.PAS: CR LF line\n"
    "                         ends, at most 2048 bytes and 400 lines)\n"
    "  -r, --replace          write each character the set lacks as its nearest\n"
    "                         plain form (curly quotes straight, the dashes - and\n"
    "                         --, the ellipsis ..., EUR for the euro), as glibc's\n"
    "                         iconv -t CP437//TRANSLIT gives it\n"
    "  -d, --decode           write R7.BIN (or, with --note or of another size, a\n"
    "                         note) back as UTF-8 text, to standard output unless -o\n"
    "  -h, --help             show this text\n";

const char PictureHelp[] =
    "Usage: ferrolith picture [--title TEXT] [--words TEXT]... IN.png -o OUT.LBM\n"
    "Writes the PNG picture IN as the issue's picture programs show it: an IFF PBM\n"
    "file of 320 x 200 pixels and 256 colours, pixel for pixel. A picture of\n"
    "another size, with more colours or with transparent pixels is refused, with\n"
    "a command line that converts it. The picture carries its title and words,\n"
    "taken from the PNG's Description text (its first line the title, the lines\n"
    "after it the words) unless given here: the title is the line the programs\n"
    "write in the picture's place where the output is plain text (not a\n"
    "terminal); the words are written under the picture, a line each, where the\n"
    "terminal shows it smaller. The programs keep 512 bytes of title and words\n"
    "in the DOS character set, and write a control byte as a blank: longer words\n"
    "and such characters are refused. IN or OUT '-' is standard input or output;\n"
    "OUT is never IN.\n"
    "      --title TEXT       the title instead of the Description's first line\n"
    "      --words TEXT       a line of words (once for each; '' for none) instead\n"
    "                         of the Description's further lines\n"
    "  -r, --replace          write each character the words cannot hold as its\n"
    "                         nearest plain form (iconv -t CP437//TRANSLIT)\n"
    "  -o, --output OUT       the file to write (replaced when complete)\n"
    "  -h, --help             show this text\n";

const char ReleaseHelp[] =
    "Usage: ferrolith release [--force] [--no-web | --emulator DIR] [-q] ISSUEDIR OUT\n"
    "Packs the issue folder ISSUEDIR (as 'ferrolith new' makes it: its members in\n"
    "ISSUEDIR/members/, the programs of your own for a target in\n"
    "ISSUEDIR/members/TARGET/) for every target this ferrolith carries programs\n"
    "for, the carried programs standing in for those you did not write:\n"
    "OUT/TARGET/tolvreen.exe each, judged as 'ferrolith check' judges it, and\n"
    "OUT/SHA256SUMS of them all (for 'sha256sum -c' in OUT), and OUT/web/, the web\n"
    "page that plays the DOS one (as 'ferrolith web' writes it). Ends with a line\n"
    "for each. Refused as pack refuses; nothing more is written after the first\n"
    "refusal.\n"
    "  -f, --force            write despite pack's refusals (see 'ferrolith pack\n"
    "                         --help')\n"
    "      --emulator DIR     the web page's emulator from DIR (see 'ferrolith web\n"
    "                         --help')\n"
    "      --no-web           no web page\n"
    "  -q, --quiet            no notes and no closing lines\n"
    "  -h, --help             show this text\n";

const char WebHelp[] =
    "Usage: ferrolith web [--single] [--notice] [--emulator DIR] [--force] FILE OUT\n"
    "Writes a web page that plays the DOS launcher file FILE in DOSBox compiled to\n"
    "WebAssembly (the npm package emulators), offline: the folder OUT (index.html,\n"
    "the player, the emulator's files, FILE as TOLVREEN.EXE, dosbox.conf, the\n"
    "emulator's licence and where its source is) for a static server, or with\n"
    "--single the one HTML file OUT, which plays when opened from disk too. The\n"
    "page starts the launcher as TOLVREEN.EXE in its own folder and takes the\n"
    "keyboard. Refused: a FILE that is not a DOS launcher file, one that check\n"
    "finds unsound (unless --force), an OUT folder that is not empty (unless\n"
    "--force).\n"
    "      --single           one self-contained HTML file\n"
    "      --notice           start the launcher with \"/(C)\": the notice first\n"
    "      --emulator DIR     the emulator's files from DIR: the folder of the npm\n"
    "                         package emulators (or its dist/); without it, the\n"
    "                         pinned version that npm fetches into the cache\n"
    "  -f, --force            make the page of an unsound FILE; replace OUT\n"
    "  -q, --quiet            no closing line\n"
    "  -h, --help             show this text\n"
    "Publishing the page passes on the emulator (GPL-2.0): the page carries its\n"
    "licence and says where its complete source is.\n";

// The targets carried, for --version and --help, one a line:
// "  dos  (6677-byte launcher image, data file at 9008)", the base as the
// image's mark says it.
std::string TargetLines() {
  // Each image gives one line that ends in a newline, so callers can write more text straight
  // after the result. With no images the result is empty.
  std::string text;
  for (const LauncherImage& image : EmbeddedImages()) {
    // The base is the one the image's mark says, which the tool reads.
    ImageMark mark = FindImageMark(image.Bytes, image.Size);
    // A mark found in the image's bytes decides the base shown. Without one the base recorded
    // beside the image is shown, and the line says ", no image mark" so that the two sources can
    // be told apart.
    text += std::string("  ") + image.Target + "  (" + std::to_string(image.Size) +
            "-byte launcher image, data file at " + std::to_string(mark.Found ? mark.Base : image.Base) +
            (mark.Found ? "" : ", no image mark") + ")\n";
  }
  return text;
}

// The tool's help, with the targets carried.
std::string HelpText() {
  // Help is turned into a std::string first because two character arrays cannot be joined with +.
  return std::string(Help) + "\nTargets carried (pack --target):\n" + TargetLines();
}

// The match is exact, so "DOS" does not find "dos"; nullptr means no such target. The result
// points at an element of EmbeddedImages(), and RunPack keeps it in options.Image until Pack has
// run, so that range has to outlive this call.
const LauncherImage* FindTarget(const std::string& name) {
  for (const LauncherImage& image : EmbeddedImages()) {
    if (name == image.Target) return &image;
  }
  return nullptr;
}

// The names keep the order of EmbeddedImages(). RunPack hands the list to MemberFiles along with
// the chosen target.
std::vector<std::string> TargetList() {
  std::vector<std::string> targets;
  for (const LauncherImage& image : EmbeddedImages()) targets.push_back(image.Target);
  return targets;
}

// Joins names as a sentence does: one name gives "A", two give "A and B", three give "A, B and C",
// and an empty list gives "".
std::string JoinedNames(const std::vector<std::string>& names) {
  std::string text;
  // The test for the first name has to come before the test for the last: with a single name both
  // are true, and the other order would give " and A".
  for (size_t i = 0; i < names.size(); i++) text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// Commas alone separate the names here, unlike in JoinedNames, since the result stands in brackets
// in the message for an unknown target.
std::string TargetNames() {
  std::string names;
  for (const LauncherImage& image : EmbeddedImages())
    names += (names.empty() ? "" : ", ") + std::string(image.Target);
  return names;
}

// The command whose help a usage error points to.
std::string CurrentCommand;

// Ends the command by throwing, with an empty file name and ExitUsage as the status; main prints
// the message and returns that status. As it never returns, callers can go on to use a value they
// have just checked without a return of their own.
[[noreturn]] void Usage(const std::string& what) {
  // CurrentCommand is empty until Run has recognised a command, so errors before that point to the
  // general help. Afterwards a mistake in pack's options, for example, points to 'ferrolith pack
  // --help'.
  std::string help = CurrentCommand.empty() ? "ferrolith --help" : "ferrolith " + CurrentCommand + " --help";
  throw ToolError("", what + " (see '" + help + "')", ExitUsage);
}

// Turns the value of --base into a position from 0 to INT32_MAX - HeaderSize; the upper limit
// keeps base plus header size within an int32_t. "0x10" gives 16 and "010" gives 10. Anything else
// ends in Usage, so the caller never sees an invalid base.
int32_t ParseBase(const std::string& text) {
  // Decimal, or hexadecimal with 0x; a leading zero does not mean octal.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // The prefix is skipped by hand and the number base passed explicitly. Automatic detection by
  // strtoll would read "010" as octal 8.
  const char* digits = text.c_str() + (hex ? 2 : 0);
  char* end = nullptr;
  // strtoll sets errno when a number is out of range but leaves it alone on success, so an error
  // left over from an earlier call would make a good number look bad.
  errno = 0;
  long long value = std::strtoll(digits, &end, hex ? 16 : 10);
  // The first character is tested because strtoll by itself accepts leading blanks and signs, and
  // these sort below '0', as does the end of an empty string. The test of *end refuses trailing
  // text: "12k" stops at the k. A bare "0x" is too short to count as hexadecimal, is read as 0 and
  // stops at the x.
  if (*digits < '0' || *end != 0 || errno != 0 || value < 0 || value > INT32_MAX - HeaderSize) {
    Usage("invalid base '" + text + "'");
  }
  return static_cast<int32_t>(value);
}

// These stand for long options without a short letter. They start at 256, above every value a char
// can have, so they cannot be mistaken for an option letter or for the '?' and ':' that
// getopt_long returns on errors.
enum : int {
  OptBase = 256, OptBanner, OptLauncher, OptJson, OptVersion, OptPartial, OptSha256, OptExplain, OptSingle, OptNotice,
  OptEmulator
};

// Runs getopt_long over a command's arguments (GNU style: options and
// operands in any order, "--" ends the options, "--opt=value" and
// "-C DIR" / "-CDIR"). Calls `handle` for each option; returns the operands.
template <typename Handle>
std::vector<std::string> ParseOptions(int argc, char** argv, const char* shortOptions,
                                      const option* longOptions, Handle handle) {
  // Stops getopt from printing messages of its own; the errors below go through Usage, which adds
  // the pointer to the command's help.
  opterr = 0;
  // Zero makes glibc's getopt start afresh, rereading its settings as well as its position.
  // Scanning then begins after argv[0], which here is the command's name, because Run passes argv
  // + 1.
  optind = 0;
  // The leading colon makes getopt return ':' for a missing value. Without it a missing value
  // would come back as '?' and be reported as an unknown option.
  std::string optstring = std::string(":") + shortOptions;
  for (;;) {
    int c = getopt_long(argc, argv, optstring.c_str(), longOptions, nullptr);
    if (c == -1) break;
    if (c == '?') {
      // For an unknown letter optopt holds that letter. The word itself cannot be quoted here:
      // with letters run together, as in "-xq", getopt has not yet moved optind past the word when
      // it reports the x. For an unknown long option optopt is 0 and the word just passed,
      // argv[optind - 1], is quoted instead.
      if (optopt != 0) Usage(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
      Usage("unknown option '" + std::string(argv[optind - 1]) + "'");
    }
    // A value can be missing only when the option stands in the last word, which getopt has passed
    // by now, so argv[optind - 1] is the word to quote.
    if (c == ':') Usage("option '" + std::string(argv[optind - 1]) + "' needs a value");
    // An option without a value arrives with an empty string, just as one given '' does. Options
    // are handled in the order typed, so when one that sets a single value is repeated, the last
    // one wins.
    handle(c, optarg ? std::string(optarg) : std::string());
  }
  // getopt_long has moved the operands behind the options while scanning and skipped a "--", so
  // what is left from optind on is the operands in their original order.
  return std::vector<std::string>(argv + optind, argv + argc);
}

// Settles the launcher first, then the list of member files, and then has Pack write the output.
// The list grows in steps: folders are replaced by their files, then the carried programs the set
// lacks are added. Each step works on the list the previous one left in options.Files, so the
// order matters.
int RunPack(int argc, char** argv) {
  static const option longOptions[] = {{"output", required_argument, nullptr, 'o'},
                                       {"target", required_argument, nullptr, 't'},
                                       {"launcher", required_argument, nullptr, OptLauncher},
                                       {"base", required_argument, nullptr, OptBase},
                                       {"banner", required_argument, nullptr, OptBanner},
                                       {"partial", no_argument, nullptr, OptPartial},
                                       {"force", no_argument, nullptr, 'f'},
                                       {"quiet", no_argument, nullptr, 'q'},
                                       {"help", no_argument, nullptr, 'h'},
                                       {nullptr, 0, nullptr, 0}};
  PackOptions options;
  std::string target;
  bool help = false, quiet = false;
  // The handler only records what was asked for. Options that exclude or need one another are
  // judged after the whole line has been read, so their order on the line does not matter.
  options.Files = ParseOptions(argc, argv, "o:t:fqh", longOptions, [&](int c, const std::string& value) {
    if (c == 'o') options.Output = value;
    if (c == 't') target = value;
    if (c == OptLauncher) options.Launcher = value;
    // ParseBase runs first and throws on a bad number, so BaseGiven is set only along with a valid
    // base.
    if (c == OptBase) options.Base = ParseBase(value), options.BaseGiven = true;
    if (c == OptBanner) {
      options.Banner = value;
      // Kept apart from the text so that --banner '' asks for an empty banner, while leaving the
      // option out asks for none.
      options.HaveBanner = true;
    }
    if (c == OptPartial) options.Partial = true;
    if (c == 'f') options.Force = true;
    if (c == 'q') quiet = true;
    if (c == 'h') help = true;
  });
  // Tested before the requirements below, so 'pack -h' works without -o or files. A faulty option
  // on the same line still gives a usage error, since that is thrown while the options are parsed.
  if (help) {
    std::cout << PackHelp << "\nTargets carried:\n" << TargetLines();
    return ExitOk;
  }
  if (options.Output.empty()) Usage("pack needs -o OUT");
  options.Quiet = quiet;
  // Has to come before posix is filled in as the default: after that, target no longer tells
  // whether the user named one. With --launcher target stays empty, and MemberFiles receives it
  // that way.
  if (!target.empty() && !options.Launcher.empty()) Usage("give --target or --launcher, not both");
  if (options.Launcher.empty()) {
    if (target.empty()) target = "posix";
    options.Image = FindTarget(target);
    if (options.Image == nullptr)
      Usage("unknown target '" + target + "' (this ferrolith carries " + TargetNames() + ")");
  }
  // size() counts bytes, so a UTF-8 character of two bytes takes up two of the places.
  if (options.HaveBanner && options.Banner.size() > BannerCapacity) {
    Usage("banner is " + std::to_string(options.Banner.size()) + " characters, longer than 255");
  }
  if (options.Files.empty()) Usage("pack needs at least one member FILE");
  // Called before the steps that may write, so that a signal during them finds the clean-up in
  // place.
  RemoveTemporaryFilesOnSignal();
  // Folders stand for their files; the programs the members lack come from
  // those carried for the target.
  std::string folder = DirectoryName(options.Files[0]);
  // Finds the folder that the messages name as the place for the user's own programs: the first
  // operand that is a folder, or else the directory of the first file. With "a.bin members" it
  // becomes "members". This has to happen before MemberFiles replaces the folders in options.Files
  // by their contents.
  for (const std::string& file : options.Files) {
    struct stat status;
    // stat follows links, so a link to a folder counts as a folder. An operand that cannot be
    // examined is passed over here without a message and stays in the list for MemberFiles.
    if (stat(file.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      folder = file;
      break;
    }
  }
  // A null stream stands for "no notes" and is how --quiet reaches MemberFiles.
  options.Files = MemberFiles(options.Files, target, TargetList(), quiet ? nullptr : &std::cerr);
  // Declared outside the block below so that the object is still there when Pack runs, since the
  // paths it supplies are added to options.Files. It stays null when no programs are to be filled
  // in.
  std::unique_ptr<CarriedPrograms> taken;
  // Filling in needs a carried image, because the image decides which target's programs fit. With
  // --partial it is left out, as the user has then accepted a set that lacks members.
  if (options.Image != nullptr && !options.Partial) {
    std::string programs = ProgramsTarget(*options.Image, EmbeddedImages(), CarriedMembers());
    taken.reset(new CarriedPrograms(options.Files, programs, CarriedMembers()));
    // The paths go at the end, so the user's own files keep their places in front of the carried
    // programs.
    options.Files.insert(options.Files.end(), taken->Paths.begin(), taken->Paths.end());
    if (!quiet && !taken->Names.empty()) {
      // Two targets can appear in this note: the one whose carried programs were taken, and the
      // one the user asked for, under whose name programs of their own belong. For folder
      // "members" and target "dos" the place named is "members/dos/"; for the working directory it
      // is just "dos/".
      Say(std::cerr, "", "took the carried " + programs + " programs " + JoinedNames(taken->Names) +
                             " (programs of your own for " + target + " go in " +
                             (folder == "." ? target : folder + "/" + target) + "/)");
    }
  }
  // Worked out after the carried programs have been added, so the hint is based on the same list
  // that Pack gets.
  if (options.Image != nullptr && !quiet) options.ForeignHint = ForeignProgramsHint(*options.Image, options.Files, folder);
  // Descriptor 2 is standard error. The progress display is for a terminal; redirected into a file
  // or a pipe it would mix with the messages kept there.
  ShowProgress(isatty(2) && !quiet);
  PackResult packed = Pack(options, EmbeddedImages(), std::cerr);
  if (!quiet) {
    // An empty Target in the result means that no carried launcher was recognised, so the closing
    // line names the image file the user gave.
    std::string launcher =
        packed.Target.empty() ? "launcher image " + options.Launcher : packed.Target + " launcher";
    std::cout << options.Output << ": " << launcher << ", data file at base " << packed.Base << ", "
              << packed.Members << (packed.Members == 1 ? " member, " : " members, ") << packed.Size
              << " bytes\n";
  }
  return ExitOk;
}

// The options every reading command takes.
struct ReadOptions {
  // Base has a value even when the user gave none, so the value alone cannot show whether --base
  // was used. BaseGiven does, and OpenLauncherFile receives both: --base with the default number
  // still counts as given.
  int32_t Base = DefaultDataFileBase;
  bool BaseGiven = false;
  bool Quiet = false;
  bool Help = false;
};

// Runs `command` on each file; a file that cannot be read is reported (and
// handed to `failed`, when given) and the others still run. Returns the
// worst exit status.
template <typename Command>
int EachFile(const std::vector<std::string>& files, const ReadOptions& read, const char* name,
             Command command,
             const std::function<void(const std::string&, const std::string&)>& failed = nullptr) {
  // The name is passed in for this message alone, which lets list and check share the loop.
  if (files.empty()) Usage(std::string(name) + " needs a FILE");
  int worst = ExitOk;
  for (const std::string& path : files) {
    int status;
    try {
      // The file belongs to this round of the loop and is gone before the next one is opened, so a
      // long list of files does not pile up open descriptors.
      LauncherFile file = OpenLauncherFile(path, read.Base, read.BaseGiven, EmbeddedImages());
      status = command(file);
    } catch (const ToolError& error) {
      // A usage error concerns the command line and not this one file, so it ends the whole run.
      // It is passed on before anything is printed, which leaves the message to main and keeps it
      // from appearing twice.
      if (error.Status == ExitUsage) throw;
      // The message goes to standard error in every output form. `failed` then lets a JSON listing
      // record the same failure on standard output, where the array needs an element for each
      // file.
      Say(std::cerr, error.File, error.what());
      if (failed) failed(path, error.what());
      status = error.Status;
    }
    // Statuses rank by their number. For three files that give 0, 1 and 0 the result is 1, so a
    // later good file does not hide an earlier bad one.
    if (status > worst) worst = status;
  }
  return worst;
}

// One JSON document a file, as an array for several files; a file that
// could not be judged is an element of its own, with its error.
class JsonDocuments {
 public:
  // The opening bracket is written at once, so the object has to be made after the last check that
  // can still end in a usage error; otherwise a lone bracket would reach standard output.
  JsonDocuments(bool json, bool several) : Json(json), Several(several) {
    if (Json && Several) std::cout << "[\n";
  }
  // The closing bracket comes from the destructor, so it is also written when an exception leaves
  // the command. The object must outlive every document: in RunList and RunCheck it is destroyed
  // after EachFile has returned.
  ~JsonDocuments() {
    if (Json && Several) std::cout << "]\n";
  }
  // Call before each document.
  void Next() {
    // The separator goes before a document and not after it, because it is not known here whether
    // another will follow. Json is not looked at, so callers that print plain text must not call
    // Next, or commas would appear between their tables.
    if (Several && !First) std::cout << ",\n";
    First = false;
  }
  // Can be called in either output form. In plain text it does nothing, as EachFile has already
  // reported the failure; in JSON it takes its turn through Next like any other document.
  void Failed(const std::string& path, const std::string& what) {
    if (!Json) return;
    Next();
    WriteErrorJson(std::cout, path, what);
  }

 private:
  bool Json, Several, First = true;
};

// Lists each file through EachFile, which is handed two functions: one prints a file that could be
// opened, the other records one that could not. Both share `documents`, so the commas come out
// right however good and bad files alternate.
int RunList(int argc, char** argv) {
  static const option longOptions[] = {
      {"base", required_argument, nullptr, OptBase}, {"json", no_argument, nullptr, OptJson},
      {"sha256", no_argument, nullptr, OptSha256},   {"quiet", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},           {nullptr, 0, nullptr, 0}};
  ReadOptions read;
  bool json = false, sha256 = false;
  std::vector<std::string> operands =
      ParseOptions(argc, argv, "qh", longOptions, [&](int c, const std::string& v) {
        if (c == OptBase) read.Base = ParseBase(v), read.BaseGiven = true;
        if (c == OptJson) json = true;
        if (c == OptSha256) sha256 = true;
        if (c == 'q') read.Quiet = true;
        if (c == 'h') read.Help = true;
      });
  if (read.Help) {
    std::cout << ListHelp;
    return ExitOk;
  }
  ShowProgress(isatty(2) && !read.Quiet);
  bool several = operands.size() > 1;
  bool first = true;
  JsonDocuments documents(json, several);
  return EachFile(operands, read, "list", [&](const LauncherFile& file) {
    // The whole text is made before anything is printed. If Listing throws, neither a separator
    // nor a heading has gone out, and the error object can take this file's place in the array.
    std::string text = Listing(file, json, sha256);
    if (json) documents.Next();
    // Headings appear only for several files, with a blank line before each but the first. `first`
    // changes only after a listing has been printed, so a failed first file does not leave a blank
    // line at the top.
    if (!json && several) std::cout << (first ? "" : "\n") << file.Path << ":\n";
    std::cout << text;
    first = false;
    return ExitOk;
  }, [&](const std::string& path, const std::string& what) { documents.Failed(path, what); });
}

// Judges each file through EachFile and prints the verdict in one of three forms: JSON, an
// explanation, or one line a fault. The form does not affect the exit status: in all three it
// depends on whether Faults is empty.
int RunCheck(int argc, char** argv) {
  static const option longOptions[] = {{"base", required_argument, nullptr, OptBase},
                                       {"partial", no_argument, nullptr, OptPartial},
                                       {"json", no_argument, nullptr, OptJson},
                                       {"explain", no_argument, nullptr, OptExplain},
                                       {"quiet", no_argument, nullptr, 'q'},
                                       {"help", no_argument, nullptr, 'h'},
                                       {nullptr, 0, nullptr, 0}};
  ReadOptions read;
  bool partial = false, json = false, explain = false;
  std::vector<std::string> operands =
      ParseOptions(argc, argv, "qh", longOptions, [&](int c, const std::string& v) {
        if (c == OptBase) read.Base = ParseBase(v), read.BaseGiven = true;
        if (c == OptPartial) partial = true;
        if (c == OptJson) json = true;
        if (c == OptExplain) explain = true;
        if (c == 'q') read.Quiet = true;
        if (c == 'h') read.Help = true;
      });
  if (read.Help) {
    std::cout << CheckHelp;
    return ExitOk;
  }
  ShowProgress(isatty(2) && !read.Quiet);
  // Adds up the sizes beforehand so that the progress display knows its total: files of 1000 and
  // 3000 bytes make 4000. A missing file or one that is not a regular file adds nothing here, and
  // no error is raised; EachFile reports it when its turn comes.
  int64_t work = 0;
  for (const std::string& path : operands) {
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) work += status.st_size;
  }
  // Must stand before `documents` is made, as its constructor may already write the opening
  // bracket to standard output.
  if (json && explain) Usage("give --json or --explain, not both");
  Progress progress("checking", work);
  bool several = operands.size() > 1, first = true;
  JsonDocuments documents(json, several);
  return EachFile(operands, read, "check", [&](const LauncherFile& file) {
    const std::string& path = file.Path;
    Verdict verdict = Judge(file, partial);
    // Advances by the size of the whole file in one step, once the judgement is complete. A file
    // that throws in Judge is not counted.
    ProgressAdvance(file.FileSize);
    // The progress line goes before this file's lines are printed; it comes
    // back for the next file.
    ProgressClear();
    const std::vector<std::string>& found = verdict.Faults;
    if (json) {
      // Called only after Judge has succeeded. Had Judge thrown, Failed would call Next for this
      // file instead, so each file takes one separator at most.
      documents.Next();
      WriteVerdictJson(std::cout, file, verdict);
      return found.empty() ? ExitOk : ExitUnsound;
    }
    if (explain) {
      if (several) std::cout << (first ? "" : "\n") << path << ":\n";
      first = false;
      WriteExplanation(std::cout, file, verdict);
      return found.empty() ? ExitOk : ExitUnsound;
    }
    // The path stands before every fault even when only one file is checked, so each line can be
    // understood on its own after filtering or sorting.
    for (const std::string& line : found) std::cout << path << ": " << line << "\n";
    // Image is null when no carried image was matched to the file; the launcher is then simply
    // left out of the closing line.
    std::string launcher = file.Image != nullptr ? std::string(", ") + file.Image->Target + " launcher" : "";
    if (found.empty()) {
      int32_t used = UsedEntries(file.Header.data());
      std::cout << path << ": sound: " << used << (used == 1 ? " member" : " members") << ", data file "
                << DescribeBase(file) << launcher << "\n";
      return ExitOk;
    }
    std::cout << path << ": not sound: " << found.size() << (found.size() == 1 ? " problem" : " problems")
              << ", data file " << DescribeBase(file) << launcher << "\n";
    return ExitUnsound;
  }, [&](const std::string& path, const std::string& what) { documents.Failed(path, what); });
}

// Checks the combinations of options, opens the one file and leaves the rest to Extract. EachFile
// is not used, so a file that cannot be opened goes straight to main as an error.
int RunExtract(int argc, char** argv) {
  static const option longOptions[] = {
      {"base", required_argument, nullptr, OptBase}, {"directory", required_argument, nullptr, 'C'},
      {"stdout", no_argument, nullptr, 'O'},         {"force", no_argument, nullptr, 'f'},
      {"verbose", no_argument, nullptr, 'v'},        {"quiet", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},           {nullptr, 0, nullptr, 0}};
  ReadOptions read;
  ExtractOptions options;
  // Needed because options.Directory can hold a default, so its content does not show whether -C
  // was given. The test of -O against -C depends on this flag.
  bool directoryGiven = false;
  std::vector<std::string> operands =
      ParseOptions(argc, argv, "C:Ofvqh", longOptions, [&](int c, const std::string& v) {
        if (c == OptBase) read.Base = ParseBase(v), read.BaseGiven = true;
        if (c == 'C') options.Directory = v, directoryGiven = true;
        if (c == 'O') options.ToStdout = true;
        if (c == 'f') options.Force = true;
        if (c == 'v') options.Verbose = true;
        // Both are set because two places read them: the progress display and Extract go by
        // options.Quiet, while read.Quiet keeps the shared reading options in step.
        if (c == 'q') options.Quiet = read.Quiet = true;
        if (c == 'h') read.Help = true;
      });
  if (read.Help) {
    std::cout << ExtractHelp;
    return ExitOk;
  }
  if (operands.empty()) Usage("extract needs a FILE");
  // Stops -C ''. Extract would skip the empty name while making folders and then fail to open it,
  // with a message that names no directory.
  if (options.Directory.empty()) Usage("-C needs a directory");
  // Two operands means FILE and exactly one NAME. Without a NAME Extract takes every member, and
  // on standard output their bytes would run together with nothing between them.
  if (options.ToStdout && operands.size() != 2) Usage("-O writes one member: give FILE and one NAME");
  if (options.ToStdout && directoryGiven) Usage("give -O or -C, not both");
  // -O's output is the member alone, and -q silences what -v would say.
  if (options.Verbose && options.ToStdout) Usage("give -O or --verbose, not both");
  if (options.Verbose && options.Quiet) Usage("give --verbose or --quiet, not both");
  RemoveTemporaryFilesOnSignal();
  // Names written to standard output, or the member itself on the same
  // terminal, would run into the line.
  ShowProgress(isatty(2) && !options.Quiet && !options.Verbose && !(options.ToStdout && isatty(1)));
  LauncherFile file = OpenLauncherFile(operands[0], read.Base, read.BaseGiven, EmbeddedImages());
  // With FILE alone this list is empty, which Extract takes as a request for all members.
  std::vector<std::string> names(operands.begin() + 1, operands.end());
  return Extract(file, names, options, std::cout, std::cerr);
}

// Leaves the work to NewIssue, which returns a description of what it made, and wraps that in a
// closing line with the next command to run. Without -t the target stays empty and is passed on
// so.
int RunNew(int argc, char** argv) {
  static const option longOptions[] = {{"target", required_argument, nullptr, 't'},
                                       {"quiet", no_argument, nullptr, 'q'},
                                       {"help", no_argument, nullptr, 'h'},
                                       {nullptr, 0, nullptr, 0}};
  std::string target;
  bool help = false, quiet = false;
  std::vector<std::string> operands =
      ParseOptions(argc, argv, "t:qh", longOptions, [&](int c, const std::string& v) {
        if (c == 't') target = v;
        if (c == 'q') quiet = true;
        if (c == 'h') help = true;
      });
  if (help) {
    std::cout << NewHelp << "\nTargets carried: " << MemberTargets(CarriedMembers()) << "\n";
    return ExitOk;
  }
  if (operands.size() != 1) Usage("new needs one DIR");
  RemoveTemporaryFilesOnSignal();
  const std::string& dir = operands[0];
  std::string made = NewIssue(dir, target, CarriedMembers(), quiet ? nullptr : &std::cerr);
  if (!quiet) {
    // The suggested command is meant to be copied into a shell, so a folder called my issue is
    // shown there as 'my issue', while a plain name stays bare. The quoted form is used only
    // inside the command; the line starts with the name as given.
    std::string quoted = dir.find_first_of(" '\"\\$`*?[]()&;|<>") == std::string::npos ? dir : "'" + dir + "'";
    std::cout << dir << ": " << made << "; edit those, make the members again with 'ferrolith text' and "
              << "'ferrolith picture', then 'ferrolith release " << quoted << " out'\n";
  }
  return ExitOk;
}

// text and picture: one input, one output, made whole in memory first.
int RunConvert(int argc, char** argv, bool text) {
  // Numbers for this function alone. They start above the last shared option value, so the two
  // sets cannot meet in one handler.
  enum : int { OptTitle = 300, OptWords };
  // One table serves both commands, so getopt also accepts the long options of the other command;
  // the handler below turns those away.
  static const option longOptions[] = {{"output", required_argument, nullptr, 'o'},
                                       {"note", no_argument, nullptr, 'n'},
                                       {"replace", no_argument, nullptr, 'r'},
                                       {"decode", no_argument, nullptr, 'd'},
                                       {"title", required_argument, nullptr, OptTitle},
                                       {"words", required_argument, nullptr, OptWords},
                                       {"help", no_argument, nullptr, 'h'},
                                       {nullptr, 0, nullptr, 0}};
  std::string output;
  bool note = false, decode = false, wantHelp = false;
  TextOptions textOptions;
  PictureOptions pictureOptions;
  std::vector<std::string> operands =
      ParseOptions(argc, argv, text ? "o:nrdh" : "o:rh", longOptions, [&](int c, const std::string& v) {
        // Only long options need this test. For picture, a short -n is missing from the option
        // string and getopt refuses it, but --note is in the shared table and arrives here as 'n'.
        // The value is looked up in the table again so that the message can show the long name.
        bool textOnly = c == 'n' || c == 'd', pictureOnly = c == OptTitle || c == OptWords;
        if ((textOnly && !text) || (pictureOnly && text)) {
          for (const option* o = longOptions; o->name != nullptr; o++) {
            if (o->val == c) Usage("unknown option '--" + std::string(o->name) + "'");
          }
        }
        if (c == 'o') output = v;
        if (c == 'n') note = true;
        if (c == 'd') decode = true;
        if (c == 'r') textOptions.Replace = pictureOptions.Replace = true;
        if (c == OptTitle) pictureOptions.HaveTitle = true, pictureOptions.Title = v;
        if (c == OptWords) {
          // Set even for an empty value: --words '' then leaves Words empty and still replaces the
          // words of the Description, which is how a picture gets none.
          pictureOptions.HaveWords = true;
          // Splits the value at line ends. For "a\nb" the first round takes "a" and sets at to 2,
          // the second finds no further line end, takes "b" up to position 3 and sets at to 4,
          // which ends the loop. Empty lines within a value are kept, but a wholly empty value
          // adds nothing.
          for (size_t at = 0; at <= v.size();) {
            size_t end = std::min(v.find('\n', at), v.size());
            if (end > at || !v.empty()) pictureOptions.Words.push_back(v.substr(at, end - at));
            at = end + 1;
          }
        }
        if (c == 'h') wantHelp = true;
      });
  if (wantHelp) {
    std::cout << (text ? TextHelp : PictureHelp);
    return ExitOk;
  }
  // CurrentCommand is "text" or "picture" here, set by Run, so the shared code names the right
  // command in its messages.
  if (operands.size() != 1) Usage(CurrentCommand + " needs one IN");
  if (decode && textOptions.Replace) Usage("give --decode or --replace, not both");
  // The default has to be filled in before the next test, which would otherwise demand -o for
  // decoding as well. Encoded members are bytes and not text for a terminal, so for those the
  // output must be named.
  if (decode && output.empty()) output = "-";
  if (output.empty()) Usage(CurrentCommand + " needs -o OUT");
  const std::string& input = operands[0];
  // Done before the input is read, so a mistaken output name is refused before any conversion
  // starts.
  RefuseOutputThatIsInput(input, output);
  std::string in = ReadWholeFile(input);
  const std::string shown = input == "-" ? "standard input" : input;
  std::string bytes;
  // Only text can come here, as the handler refuses --decode for picture.
  if (decode) {
    bytes = Utf8FromMember(in, note);
  } else if (text) {
    // Both converters take the name shown for their messages and standard error for their notes,
    // and return bytes, which are copied into the string that WriteWholeFile takes.
    std::vector<uint8_t> made =
        note ? NoteText(in, shown, textOptions, &std::cerr) : TextRecords(in, shown, textOptions, &std::cerr);
    bytes.assign(made.begin(), made.end());
  } else {
    bytes = PictureFromPng(in, shown, pictureOptions, &std::cerr);
  }
  // Everything up to here reads and converts in memory, so a refused text or picture throws before
  // an output exists. The clean-up is needed only from the write on.
  RemoveTemporaryFilesOnSignal();
  WriteWholeFile(output, bytes, 0666);
  return ExitOk;
}

int RunText(int argc, char** argv) { return RunConvert(argc, argv, true); }
int RunPicture(int argc, char** argv) { return RunConvert(argc, argv, false); }

// Release packs the targets, and the web page is then made from the DOS result, so the order of
// the two is fixed. The closing lines are collected and printed at the very end; if a step throws,
// none of them appears.
int RunRelease(int argc, char** argv) {
  enum : int { OptNoWeb = 400, OptReleaseEmulator };
  static const option longOptions[] = {{"force", no_argument, nullptr, 'f'},
                                       {"quiet", no_argument, nullptr, 'q'},
                                       {"no-web", no_argument, nullptr, OptNoWeb},
                                       {"emulator", required_argument, nullptr, OptReleaseEmulator},
                                       {"help", no_argument, nullptr, 'h'},
                                       {nullptr, 0, nullptr, 0}};
  ReleaseOptions options;
  // The page is wanted unless --no-web clears this flag.
  bool help = false, web = true;
  std::string emulator;
  std::vector<std::string> operands =
      ParseOptions(argc, argv, "fqh", longOptions, [&](int c, const std::string& v) {
        if (c == 'f') options.Force = true;
        if (c == 'q') options.Quiet = true;
        if (c == OptNoWeb) web = false;
        if (c == OptReleaseEmulator) emulator = v;
        if (c == 'h') help = true;
      });
  if (help) {
    std::cout << ReleaseHelp << "\nTargets carried:\n" << TargetLines();
    return ExitOk;
  }
  if (operands.size() != 2) Usage("release needs ISSUEDIR and OUT");
  RemoveTemporaryFilesOnSignal();
  ShowProgress(isatty(2) && !options.Quiet);
  std::vector<std::string> lines =
      Release(operands[0], operands[1], options, EmbeddedImages(), CarriedMembers(), std::cerr, std::cerr);
  // The web page: OUT/web/, playing the DOS release.
  std::string dos = operands[1] + "/dos/tolvreen.exe";
  struct stat status;
  // Without a DOS launcher file at this path there is nothing for the page to play; it is then
  // left out and the release still succeeds.
  if (web && stat(dos.c_str(), &status) == 0) {
    WebOptions page;
    page.File = dos;
    page.Output = operands[1] + "/web";
    page.Emulator = emulator;
    page.Force = true;  // a page of an earlier release is replaced
    WebResult written;
    try {
      written = WriteWebPage(page, EmbeddedImages(), std::cerr);
    } catch (const ToolError& error) {
      // Adds the way round the page to the message and keeps the file and the status, so main
      // reports and exits as it would have for the first error. Nothing here removes the packed
      // targets, so they stay in OUT.
      throw ToolError(error.File, std::string(error.what()) + " (release --no-web leaves the web page out)",
                      error.Status);
    }
    lines.push_back(page.Output + ": a page folder playing " + dos + " in emulators " + written.Version);
  }
  if (!options.Quiet) {
    for (const std::string& line : lines) std::cout << line << "\n";
  }
  return ExitOk;
}

// Hands the file and the output to WriteWebPage and prints the closing line from what it returns,
// so version and size are those of the page as written. An error passes through to main before
// that line is reached.
int RunWeb(int argc, char** argv) {
  static const option longOptions[] = {{"single", no_argument, nullptr, OptSingle},
                                       {"notice", no_argument, nullptr, OptNotice},
                                       {"emulator", required_argument, nullptr, OptEmulator},
                                       {"force", no_argument, nullptr, 'f'},
                                       {"quiet", no_argument, nullptr, 'q'},
                                       {"help", no_argument, nullptr, 'h'},
                                       {nullptr, 0, nullptr, 0}};
  WebOptions options;
  bool help = false, quiet = false;
  std::vector<std::string> operands =
      ParseOptions(argc, argv, "fqh", longOptions, [&](int c, const std::string& v) {
        if (c == OptSingle) options.Single = true;
        if (c == OptNotice) options.Notice = true;
        if (c == OptEmulator) options.Emulator = v;
        if (c == 'f') options.Force = true;
        if (c == 'q') quiet = true;
        if (c == 'h') help = true;
      });
  if (help) {
    // The version and the cache folder are added here because the folder is found at run time and
    // cannot be part of the fixed help text.
    std::cout << WebHelp << "The pinned emulator: emulators " << PinnedEmulatorVersion << ", cached in "
              << EmulatorCache() << "\n";
    return ExitOk;
  }
  if (operands.size() != 2) Usage("web needs FILE and OUT");
  options.File = operands[0];
  options.Output = operands[1];
  RemoveTemporaryFilesOnSignal();
  WebResult written = WriteWebPage(options, EmbeddedImages(), std::cerr);
  if (!quiet) {
    std::cout << options.Output << ": " << (options.Single ? "a page of one file" : "a page folder") << " playing "
              << options.File << " in emulators " << written.Version << ", " << written.Size << " bytes\n";
  }
  return ExitOk;
}

// The commands, with their help texts, in the order --help lists them.
struct Command {
  const char* Name;
  const char* Help;
  // Receives the arguments with the command's own name as argv[0]. It returns the exit status, or
  // throws for errors that end the command.
  int (*Run)(int argc, char** argv);
};
// FindCommand and UnknownCommand both walk this table, so a new entry can be run, explained by
// 'help' and suggested for a mistyped name without further changes. The order matters in one more
// way: of two names equally close to a mistyped one, the earlier is suggested.
const Command Commands[] = {
    {"pack", PackHelp, RunPack},       {"list", ListHelp, RunList},     {"check", CheckHelp, RunCheck},
    {"extract", ExtractHelp, RunExtract}, {"new", NewHelp, RunNew},     {"text", TextHelp, RunText},
    {"picture", PictureHelp, RunPicture}, {"release", ReleaseHelp, RunRelease},
    {"web", WebHelp, RunWeb},
};

// Takes the full name in lower case as the table has it; nullptr means no such command. The result
// points into a constant table and stays valid as long as the program runs.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : Commands) {
    if (name == command.Name) return &command;
  }
  return nullptr;
}

// Refuses an unknown command, with the one most like it.
[[noreturn]] void UnknownCommand(const std::string& name) {
  std::string meant;
  // The limit grows with the length of the word, so that a short one is not matched to something
  // unrelated. For three letters it is 2, so only a distance of 0 or 1 passes; for seven letters
  // it is 4, which lets up to 3 through.
  size_t best = name.size() / 2 + 1;
  for (const Command& command : Commands) {
    size_t distance = TypingDistance(name, command.Name);
    // Each closer name lowers the limit for those after it. An equal distance does not replace the
    // name already found.
    if (distance < best) best = distance, meant = command.Name;
  }
  Usage("unknown command '" + name + "'" + (meant.empty() ? "" : "; did you mean '" + meant + "'?"));
}

// Decides by the first argument alone, trying the general options first, then help, then the
// commands. A general option after a command therefore belongs to that command: 'pack --version'
// is parsed by RunPack, which has no such option.
int Run(int argc, char** argv) {
  if (argc < 2) Usage("no command given");
  std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    std::cout << HelpText();
    return ExitOk;
  }
  if (command == "--version") {
    std::cout << Version << "\nTargets carried:\n"
              << TargetLines() << "\n"
              << Copyright << "\n"
              << "License MIT: this is free software; you may change and pass it on.\n";
    return ExitOk;
  }
  if (command == "help") {
    if (argc < 3) {
      std::cout << HelpText();
      return ExitOk;
    }
    command = argv[2];
    const Command* found = FindCommand(command);
    // UnknownCommand does not return, so found cannot be null below. CurrentCommand is not set on
    // this path, and the message points to the general help.
    if (found == nullptr) UnknownCommand(command);
    // Prints the fixed text alone, without the lines some commands add to their own --help at run
    // time.
    std::cout << found->Help;
    return ExitOk;
  }
  if (const Command* found = FindCommand(command)) {
    // Set before the command runs so that every Usage call inside it, including those from
    // ParseBase and ParseOptions, points to this command's help.
    CurrentCommand = command;
    // Drops the program's name, so the command's name takes the place of argv[0], which getopt
    // skips. 'ferrolith list -q x' reaches RunList as the three words list, -q and x.
    return found->Run(argc - 1, argv + 1);
  }
  // Must come before UnknownCommand, which never returns and would try to match an option such as
  // --verbose to the name of a command.
  if (!command.empty() && command[0] == '-') Usage("unknown option '" + command + "'");
  UnknownCommand(command);
}

}  // namespace

// Turns every outcome into an exit status. Errors thrown as ToolError carry their own status,
// while other exceptions count as ExitUnsound. Catching them here also unwinds the stack, so
// destructors run, such as the one that closes a JSON array.
int main(int argc, char** argv) {
  int status;
  try {
    status = Run(argc, argv);
  } catch (const ToolError& error) {
    // The file name is empty for errors that concern no file, such as those from Usage.
    Say(std::cerr, error.File, error.what());
    status = error.Status;
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, from which std::bad_alloc
    // derives; placed after it, it would never be reached.
    Say(std::cerr, "", "out of memory");
    status = ExitUnsound;
  } catch (const std::exception& error) {
    Say(std::cerr, "", error.what());
    status = ExitUnsound;
  }
  // Output is buffered, so a full disk or a closed pipe may show only when the rest is written
  // out. The flush comes before the test so that such a failure still changes the exit status.
  std::cout.flush();
  if (!std::cout) {
    Say(std::cerr, "standard output", "write failed");
    // Replaces success only: a status of 2 for a usage error stays 2, even if its output could not
    // be written either.
    if (status == ExitOk) status = ExitUnsound;
  }
  return status;
}

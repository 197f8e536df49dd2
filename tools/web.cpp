// `ferrolith web`: the page that plays a DOS launcher file in the browser.
// The page is the tool's own (tools/web/page.html and player.js, carried in
// web_assets.cpp) over the npm package emulators (DOSBox compiled to
// WebAssembly, GPL-2.0), whose files come from --emulator DIR or from the
// pinned package that npm fetches into the tool's cache; the tool itself
// carries none of them.
#include "tools/web.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tools/commands.h"
#include "tools/kit.h"
#include "tools/output.h"
#include "tools/verdict.h"

namespace ferrolith {

const char* const PinnedEmulatorVersion = "8.4.2";

namespace {

namespace fs = std::filesystem;

// The files of the emulator a page needs, as the package names them.
const char* const EmulatorFiles[] = {"emulators.js", "wdosbox.js", "wdosbox.wasm"};

// The launcher's folder on drive C: and the name it opens itself under, as
// DOS shows it.
const char* const IssueFolder = "ISSUE";
// The written file, the path in the page's JSON and the command in dosbox.conf all take their name
// from this one string, so they cannot drift apart.
const std::string LauncherName = UpperAscii(ArchiveName);

// Throws instead of returning a null, so callers use the result directly. The reference points
// into the list that WebAssets() returns.
const WebAsset& Asset(const std::string& name) {
  for (const WebAsset& asset : WebAssets()) {
    if (name == asset.Name) return asset;
  }
  throw ToolError("", "this ferrolith carries no " + name);
}

// Copies by the stored size, so a zero byte in an asset does not cut the text short.
std::string AssetText(const std::string& name) {
  const WebAsset& asset = Asset(name);
  return std::string(reinterpret_cast<const char*>(asset.Bytes), asset.Size);
}

// The emulator a page is made with: its three files, its licence and what
// its package.json says.
struct Emulator {
  // The folder exactly as ReadEmulator was given it, even when that was dist/ itself.
  std::string Where;  // the folder named to the user
  // In the order of EmulatorFiles: 0 is emulators.js, 1 is wdosbox.js, 2 is wdosbox.wasm. Page and
  // WriteFolder pick them by these indexes.
  std::string Files[3];
  std::string Licence;
  std::string Version;
  std::string Repository;
};

// A pattern search, not a JSON parser: the first "field": "text" pair wins at whatever depth it
// stands, and escapes in the value are not decoded. A missing field or one that is not a string
// gives an empty string. `field` goes into the pattern unescaped, so it must be a plain word.
std::string JsonField(const std::string& json, const std::string& field) {
  std::smatch match;
  std::regex pattern("\"" + field + "\"\\s*:\\s*\"([^\"]*)\"");
  return std::regex_search(json, match, pattern) ? match[1].str() : "";
}

// The repository field's address, for people: git+https://host/x.git as
// https://host/x.
std::string SourceAddress(const std::string& json) {
  std::smatch match;
  std::string url;
  // package.json may give the repository as an object or as a plain string. The object form is
  // tried first, and [^}]* keeps the search for "url" from running past the object's closing
  // brace.
  if (std::regex_search(json, match, std::regex("\"repository\"\\s*:\\s*\\{[^}]*\"url\"\\s*:\\s*\"([^\"]*)\"")))
    url = match[1].str();
  else
    url = JsonField(json, "repository");
  // With position 0, rfind can match only at the start, which makes this a prefix test.
  if (url.rfind("git+", 0) == 0) url = url.substr(4);
  // The size test comes first so that the subtraction cannot wrap on a short address, and an
  // address that is nothing but ".git" is not cut to nothing.
  if (url.size() > 4 && url.compare(url.size() - 4, 4, ".git") == 0) url.resize(url.size() - 4);
  return url;
}

// Reads the emulator from `dir`: the package's folder (with dist/) or its
// dist/ folder itself.
Emulator ReadEmulator(const std::string& dir) {
  fs::path root = dir;
  fs::path dist = root / "dist";
  // The overloads that take an error code answer false on failure instead of throwing, so an
  // unreadable path ends in one of the ToolErrors below.
  std::error_code error;
  if (!fs::is_directory(root, error)) throw ToolError(dir, "no such folder (--emulator names the emulator's folder)");
  // Without dist/wdosbox.wasm below it, `dir` is taken as dist/ itself: for /x/emulators/dist,
  // dist becomes that folder and root becomes /x/emulators. The order matters, since dist must
  // take the old root before root moves up. If this guess is wrong too, the loop below names the
  // first missing file.
  if (!fs::exists(dist / "wdosbox.wasm", error)) dist = root, root = root.parent_path();
  Emulator emulator;
  emulator.Where = dir;
  for (int i = 0; i < 3; i++) {
    fs::path file = dist / EmulatorFiles[i];
    if (!fs::is_regular_file(file, error)) {
      throw ToolError(dir, std::string("no emulator here: ") + EmulatorFiles[i] +
                               " is missing (give the folder of the npm package emulators " +
                               PinnedEmulatorVersion + ", or its dist/)");
    }
    emulator.Files[i] = ReadWholeFile(file.string());
  }
  fs::path package = root / "package.json", licence = root / "LICENSE";
  if (!fs::is_regular_file(package, error) || !fs::is_regular_file(licence, error)) {
    throw ToolError(dir, "the emulator's package.json or LICENSE is missing: a page must carry the emulator's "
                         "licence and say where its source is");
  }
  std::string json = ReadWholeFile(package.string());
  emulator.Licence = ReadWholeFile(licence.string());
  emulator.Version = JsonField(json, "version");
  emulator.Repository = SourceAddress(json);
  // JsonField answers a missing field with an empty string, so these tests catch absent and empty
  // values alike.
  if (JsonField(json, "name") != "emulators" || emulator.Version.empty() || emulator.Repository.empty()) {
    throw ToolError(package.string(), "not the npm package emulators (no name, version or repository)");
  }
  // A single page carries emulators.js inside a <script> element.
  if (emulator.Files[0].find("</script") != std::string::npos)
    throw ToolError(dir, "emulators.js holds \"</script\" and cannot be carried in a page");
  return emulator;
}

// Runs `npm ci` in `folder`, its output on standard error; whether it
// succeeded.
bool RunNpmCi(const std::string& folder) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // npm ci works on the current folder, and changing it in the child leaves the tool's own
    // folder alone. dup2 sends npm's standard output to standard error.
    if (chdir(folder.c_str()) != 0 || dup2(2, 1) < 0) _exit(127);
    // execlp returns only when npm could not be started. --ignore-scripts keeps the install
    // scripts of packages from running.
    execlp("npm", "npm", "ci", "--ignore-scripts", "--no-audit", "--no-fund", "--loglevel=error",
           static_cast<char*>(nullptr));
    // _exit skips the exit handlers and the stdio buffers copied from the parent, which exit would
    // flush a second time. The parent sees 127 as a failure.
    _exit(127);
  }
  int status = 0;
  // A signal can interrupt the wait while npm still runs, so EINTR waits again; other errors count
  // as failure.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // The exit code means something only after a normal exit; a child killed by a signal counts as
  // failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool NpmOnPath() {
  const char* path = std::getenv("PATH");
  std::string list = path ? path : "";
  size_t start = 0;
  // The bound is <= so that the last piece, which no colon ends, gets its turn: there end becomes
  // the size and start moves one past it, which stops the loop. "/a::/b" gives "/a", an empty
  // piece that is skipped, and "/b".
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    if (!dir.empty() && access((dir + "/npm").c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The pinned emulator from the cache, fetched there first when missing:
// npm ci installs exactly what tools/web/package-lock.json names and
// checks each package against the lockfile's integrity hash.
Emulator CachedEmulator(std::ostream& notes) {
  std::string cache = EmulatorCache();
  fs::path package = fs::path(cache) / "node_modules" / "emulators";
  std::error_code error;
  // This one file marks a complete cache. It can, because a fetch is built in another folder and
  // appears here by a single rename.
  if (!fs::exists(package / "dist" / "wdosbox.wasm", error)) {
    if (!NpmOnPath()) {
      throw ToolError("", std::string("no emulator: give --emulator DIR (the folder of the npm package emulators ") +
                              PinnedEmulatorVersion + "), or install npm, with which ferrolith fetches it into " +
                              cache);
    }
    notes << "ferrolith: fetching the emulator (npm package emulators " << PinnedEmulatorVersion << ") into "
          << cache << "\n";
    // Beside the cache folder, so the rename below stays within one file system; the process id
    // keeps two running tools apart.
    fs::path temporary = cache + ".new-" + std::to_string(getpid());
    // Clears what an earlier process with the same id may have left. The error code is set anew by
    // create_directories, so only that call's failure is reported.
    fs::remove_all(temporary, error);
    fs::create_directories(temporary, error);
    if (error) throw ToolError(temporary.string(), "cannot make the folder: " + error.message());
    WriteWholeFile((temporary / "package.json").string(), AssetText("package.json"), 0644);
    WriteWholeFile((temporary / "package-lock.json").string(), AssetText("package-lock.json"), 0644);
    if (!RunNpmCi(temporary.string())) {
      fs::remove_all(temporary, error);
      throw ToolError("", std::string("no emulator: npm could not fetch emulators ") + PinnedEmulatorVersion +
                              " (give --emulator DIR)");
    }
    // Another ferrolith may have fetched it meanwhile: its copy stays.
    if (fs::exists(package / "dist" / "wdosbox.wasm", error)) {
      fs::remove_all(temporary, error);
    } else {
      // Whatever stands here lacks wdosbox.wasm and is incomplete. It has to go first, as a rename
      // cannot replace a folder that is not empty.
      fs::remove_all(cache, error);
      fs::create_directories(fs::path(cache).parent_path(), error);
      fs::rename(temporary, cache, error);
      if (error) throw ToolError(cache, "cannot rename the fetched emulator into place: " + error.message());
    }
  }
  // A fresh fetch and an old cache both pass through ReadEmulator, so its checks cover either one.
  Emulator emulator = ReadEmulator(package.string());
  if (emulator.Version != PinnedEmulatorVersion) {
    throw ToolError(package.string(), "holds emulators " + emulator.Version + ", not the pinned " +
                                          PinnedEmulatorVersion + ": remove " + cache + " to fetch it again");
  }
  return emulator;
}

// Each 3 bytes become 4 digits of 6 bits: "Man" is 0x4D616E, split into 19, 22, 5 and 46, which
// gives "TWFu". Empty input gives empty output.
std::string Base64(const std::string& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size, because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
    // turn negative and spoil the upper bits.
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                 static_cast<uint8_t>(bytes[i + 2]);
    out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], digits[n & 63]};
  }
  // One byte left over gives two digits and two '=', so "M" becomes "TQ=="; two bytes give three
  // digits and one '=', so "Ma" becomes "TWE=".
  if (i + 1 == bytes.size()) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    out += {digits[n >> 18], digits[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += {digits[n >> 18], digits[(n >> 12) & 63], digits[(n >> 6) & 63], '='};
  }
  return out;
}

// Goes through the text once, so the '&' of an entity it has just written is not escaped again.
// Single quotes pass unchanged, so an attribute holding this text needs double quotes.
std::string Html(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// A JSON string that may stand inside <script>: no "</" in it.
std::string ScriptJson(const std::string& text) {
  std::string out;
  for (char c : JsonString(text)) {
    if (c == '<') out += "\\u003c";
    else out += c;
  }
  return out;
}

// The search resumes after the inserted text, so a `with` that contains the mark cannot loop
// forever. A mark that is not found leaves the text as it was.
void Replace(std::string& text, const std::string& mark, const std::string& with) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
    text.replace(at, mark.size(), with);
}

// The DOSBox configuration: the carried one, whose autoexec starts the
// launcher in its folder.
std::string DosboxConf(bool notice) {
  std::string conf = AssetText("dosbox.conf");
  Replace(conf, "@START@", LauncherName + (notice ? " /(C)" : ""));
  Replace(conf, "@FOLDER@", IssueFolder);
  return conf;
}

std::string SourceNote(const Emulator& emulator) {
  return "The emulator of this page is DOSBox compiled to WebAssembly: the npm package emulators " +
         emulator.Version +
         " (emulators.js, wdosbox.js, wdosbox.wasm), free software under the GNU General Public License "
         "version 2 (LICENSE-emulators.txt).\nIts complete source is at " +
         emulator.Repository + " (the release of version " + emulator.Version + ").\n";
}

std::string Page(const WebOptions& options, const Emulator& emulator, const std::string& launcher) {
  std::string title = "tolvreen: " + BaseName(options.File);
  std::string files, conf, scripts, emulatorJson, where;
  std::string path = std::string(IssueFolder) + "/" + LauncherName;
  if (options.Single) {
    // Base64 has no quote, backslash or '<' in its alphabet, so it can stand in the JSON without
    // ScriptJson.
    files = "[{\"path\": " + ScriptJson(path) + ", \"base64\": \"" + Base64(launcher) + "\"}]";
    conf = "{\"text\": " + ScriptJson(DosboxConf(options.Notice)) + "}";
    emulatorJson = "{\"js\": \"" + Base64(emulator.Files[1]) + "\", \"wasm\": \"" + Base64(emulator.Files[2]) + "\"}";
    // emulators.js goes in unescaped, which works because ReadEmulator refuses one that holds
    // "</script". It stands before player.js, as in the folder's page.
    scripts = "<script>\n" + emulator.Files[0] + "\n</script>\n<script>\n" + AssetText("player.js") + "</script>";
    where = "This page carries the emulator and the issue in itself.";
  } else {
    // This address, dosbox.conf and the two script names must match the file names WriteFolder
    // writes.
    files = "[{\"path\": " + ScriptJson(path) + ", \"href\": \"" + LauncherName + "\"}]";
    conf = "{\"href\": \"dosbox.conf\"}";
    emulatorJson = "{\"href\": \"\"}";
    scripts = "<script src=\"emulators.js\"></script>\n<script src=\"player.js\"></script>";
    where = "The emulator's files, its licence (LICENSE-emulators.txt) and where its source is "
            "(SOURCE-emulators.txt) lie beside this page.";
  }
  std::string page = AssetText("page.html");
  // Each Replace also searches what earlier ones put in, so the order counts. The title comes
  // last, so a mark that happens to be in the file's name stays as it is.
  Replace(page, "@PAGE@", "{\"files\": " + files + ", \"conf\": " + conf + ", \"emulator\": " + emulatorJson + "}");
  Replace(page, "@SCRIPTS@", scripts);
  Replace(page, "@LICENCE@", Html(emulator.Licence));
  Replace(page, "@LICENCE_WHERE@", Html(where));
  Replace(page, "@SOURCE@", Html(emulator.Repository));
  Replace(page, "@VERSION@", Html(emulator.Version));
  Replace(page, "@EMULATOR@", Html("emulators " + emulator.Version));
  Replace(page, "@TITLE@", Html(title));
  return page;
}

// Refuses what the page could not play, as `check` judges it.
void JudgeLauncherFile(const WebOptions& options, const std::vector<LauncherImage>& images) {
  LauncherFile file = OpenLauncherFile(options.File, DefaultDataFileBase, false, images);
  // This must come before the target test, which reads through Image.
  if (file.Image == nullptr) {
    throw ToolError(options.File, "not a DOS launcher file: its launcher image is none this ferrolith carries "
                                  "(web plays DOS launcher files)");
  }
  if (std::string(file.Image->Target) != "dos") {
    throw ToolError(options.File, std::string("a launcher file for ") + file.Image->Target +
                                      ", not for DOS (web plays DOS launcher files: pack with --target dos)");
  }
  // The page holds the file under the launcher's own name.
  Verdict verdict = Judge(file, false, true);
  // Force overrides only these faults; a file of no known image or for another target has already
  // been refused. Judge ran with `partial` false, so a missing member that the launcher asks for
  // counts as a fault.
  if (!verdict.Faults.empty() && !options.Force) {
    throw ToolError(options.File, "not sound: " + std::to_string(verdict.Faults.size()) +
                                      (verdict.Faults.size() == 1 ? " problem" : " problems") +
                                      " ('ferrolith check " + options.File +
                                      "' names them; --force makes the page anyway)");
  }
}

// symlink_status does not follow links, so a link counts as existing and not as a folder, even
// when it dangles or leads to an empty folder. A folder that cannot be read counts as not empty.
bool EmptyOrMissing(const std::string& path) {
  std::error_code error;
  fs::file_status status = fs::symlink_status(path, error);
  if (!fs::exists(status)) return true;
  return fs::is_directory(status) && fs::is_empty(path, error);
}

// Builds the whole folder under a temporary name and swaps it in at the end, so a failure while
// writing leaves an existing output untouched. Adds the size of each file to result.Size.
void WriteFolder(const WebOptions& options, const Emulator& emulator, const std::string& launcher,
                 WebResult& result) {
  std::error_code error;
  // Trailing slashes are dropped, since "page/" with the suffix below would name a folder inside
  // the output instead of one beside it.
  fs::path out = options.Output;
  while (out.has_parent_path() && out.filename().empty()) out = out.parent_path();
  if (!EmptyOrMissing(out.string())) {
    if (!options.Force || !fs::is_directory(fs::symlink_status(out, error)))
      throw ToolError(options.Output, options.Force ? "not a folder" : "exists and is not empty (--force replaces it)");
  }
  fs::path temporary = out.string() + ".new-" + std::to_string(getpid());
  fs::remove_all(temporary, error);
  // create_directory does not make missing parents, so the output's parent must exist. False
  // without an error means that the name is already taken.
  if (!fs::create_directory(temporary, error)) {
    throw ToolError(temporary.string(), "cannot make the folder: " + (error ? error.message() : "it exists"));
  }
  // Removes the temporary folder when anything below throws. The error code keeps remove_all from
  // throwing inside the destructor.
  struct Cleanup {
    fs::path Path;
    ~Cleanup() {
      std::error_code ignored;
      if (!Path.empty()) fs::remove_all(Path, ignored);
    }
  } cleanup{temporary};
  // All contents are made before the first file is written, so an asset that is missing shows up
  // before any writing.
  const std::pair<std::string, std::string> files[] = {
      {"index.html", Page(options, emulator, launcher)},
      {"player.js", AssetText("player.js")},
      {EmulatorFiles[0], emulator.Files[0]},
      {EmulatorFiles[1], emulator.Files[1]},
      {EmulatorFiles[2], emulator.Files[2]},
      {LauncherName, launcher},
      {"dosbox.conf", DosboxConf(options.Notice)},
      {"LICENSE-emulators.txt", emulator.Licence},
      {"SOURCE-emulators.txt", SourceNote(emulator)},
  };
  error.clear();
  for (const auto& file : files) {
    WriteWholeFile((temporary / file.first).string(), file.second, 0644);
    result.Size += static_cast<int64_t>(file.second.size());
  }
  error.clear();
  // The old folder goes only once the new one is fully written; rename could not replace it while
  // it holds files.
  if (fs::exists(fs::symlink_status(out))) fs::remove_all(out, error);
  if (error) throw ToolError(options.Output, "cannot remove the old folder: " + error.message());
  fs::rename(temporary, out, error);
  if (error) throw ToolError(options.Output, "cannot rename the page into place: " + error.message());
  // The folder now stands under its final name, and an empty path tells the destructor to leave
  // things alone.
  cleanup.Path.clear();
}

}  // namespace

std::string EmulatorCache() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // Only an absolute XDG_CACHE_HOME is used; a relative one is ignored. With HOME=/home/u the
  // result is /home/u/.cache/ferrolith/emulators-8.4.2, and without a HOME the base is
  // /tmp/.cache.
  std::string base = xdg && *xdg == '/' ? xdg : std::string(home && *home ? home : "/tmp") + "/.cache";
  return base + "/ferrolith/emulators-" + PinnedEmulatorVersion;
}

// The launcher file is judged first, so one that cannot be played is refused before the emulator
// is fetched.
WebResult WriteWebPage(const WebOptions& options, const std::vector<LauncherImage>& images, std::ostream& notes) {
  JudgeLauncherFile(options, images);
  // WriteFolder tests the output again, but testing here spares a download for a folder that would
  // be refused anyway.
  if (!options.Single && !EmptyOrMissing(options.Output) && !options.Force)
    throw ToolError(options.Output, "exists and is not empty (--force replaces it)");
  Emulator emulator = options.Emulator.empty() ? CachedEmulator(notes) : ReadEmulator(options.Emulator);
  std::string launcher = ReadWholeFile(options.File);
  WebResult result;
  result.Emulator = emulator.Where;
  result.Version = emulator.Version;
  if (options.Single) {
    std::string page = Page(options, emulator, launcher);
    WriteWholeFile(options.Output, page, 0644);
    // Here the size is that of the one page; in the other branch WriteFolder adds it up file by
    // file.
    result.Size = static_cast<int64_t>(page.size());
  } else {
    WriteFolder(options, emulator, launcher, result);
  }
  return result;
}

}  // namespace ferrolith

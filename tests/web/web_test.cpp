// ferrolith web: its refusals, the single page's copy of the launcher file,
// and its pages played in headless Chromium
// (tests/web/drive.mjs) as a folder served over 127.0.0.1 and as one file
// opened from disk. The played pages start the capture fixture of the DOS
// show tests in place of the launcher (it starts TOLVREEN.EXE itself and
// keeps what the card showed), so the pictures, the reader's pages, the
// fonts, the credits and the files left behind are read back from inside
// the emulator and judged as in DOSBox.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "issue/lib/font.h"
#include "tests/issue/dos/screens.h"
#include "tests/issue/sources.h"
#include "tests/support/dosbox.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/show.h"

namespace {

RunResult Ferrolith(const std::string& folder, std::vector<std::string> args, RunOptions options = {}) {
  args.insert(args.begin(), FERROLITH_PATH);
  options.CaptureErrors = true;
  options.NoInput = true;
  return RunProgram(folder, args, options);
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The DOS show cut short by `bytes`: its last member reaches past the end.
std::string CutShow(const std::string& folder, size_t bytes) {
  Bytes show = ReadFile(DOS_SHOW);
  show.resize(show.size() - bytes);
  WriteFile(folder + "/cut.exe", show);
  return "cut.exe";
}

struct Refusal {
  const char* Name;
  std::vector<std::string> Args;  // after "web"; FOLDER stands for the test's folder
  std::vector<std::string> Environment;
  std::string Message;            // after "ferrolith: "; FOLDER as above
};

TEST(WebTest, RefusesWhatItCannotPlayAndWritesNothing) {
  const std::string emulator = EMULATOR_DIR;
  const std::string emptyDir = "empty";
  const Refusal cases[] = {
      {"a POSIX launcher file", {"--emulator", emulator, POSIX_SHOW, "out"}, {},
       std::string(POSIX_SHOW) +
           ": a launcher file for posix, not for DOS (web plays DOS launcher files: pack with --target dos)"},
      {"a damaged DOS launcher file", {"--emulator", emulator, "cut.exe", "out"}, {},
       "cut.exe: not sound: 1 problem ('ferrolith check cut.exe' names them; --force makes the page anyway)"},
      {"no launcher file at all", {"--emulator", emulator, "note.txt", "out"}, {},
       "note.txt: not a launcher file (no data file found)"},
      {"an emulator folder without the emulator", {"--emulator", emptyDir, DOS_SHOW, "out"}, {},
       "empty: no emulator here: emulators.js is missing (give the folder of the npm package emulators 8.4.2, or "
       "its dist/)"},
      {"no emulator cached and no npm to fetch it", {DOS_SHOW, "out"},
       {"XDG_CACHE_HOME=FOLDER/cache", "PATH=/nonexistent"},
       "no emulator: give --emulator DIR (the folder of the npm package emulators 8.4.2), or install npm, with "
       "which ferrolith fetches it into FOLDER/cache/ferrolith/emulators-8.4.2"},
      {"an output folder that is not empty", {"--emulator", emulator, DOS_SHOW, "full"}, {},
       "full: exists and is not empty (--force replaces it)"},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.Name);
    std::string folder = MakeFolder();
    CutShow(folder, 1000);
    WriteFile(folder + "/note.txt", std::string("not a launcher\n"));
    mkdir((folder + "/empty").c_str(), 0755);
    mkdir((folder + "/full").c_str(), 0755);
    WriteFile(folder + "/full/keep.txt", std::string("mine\n"));
    std::vector<std::string> args = {"web"}, environment;
    for (const std::string& arg : refusal.Args) args.push_back(arg);
    for (std::string entry : refusal.Environment)
      environment.push_back(std::regex_replace(entry, std::regex("FOLDER"), folder));
    RunOptions options;
    options.Environment = environment;
    RunResult run = Ferrolith(folder, args, options);
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "ferrolith: " + std::regex_replace(refusal.Message, std::regex("FOLDER"), folder) + "\n");
    EXPECT_EQ(run.Out, "");
    EXPECT_FALSE(Exists(folder + "/out"));
    EXPECT_EQ(FolderEntries(folder + "/full"), std::set<std::string>{"keep.txt"});
  }
}

TEST(WebTest, NeedsAFileAndAnOutput) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"web"}, {"web", DOS_SHOW}, {"web", DOS_SHOW, "a", "b"}}) {
    RunResult run = Ferrolith(MakeFolder(), args);
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Err, "ferrolith: web needs FILE and OUT (see 'ferrolith web --help')\n");
  }
}

TEST(WebTest, ForceMakesThePageOfADamagedFile) {
  std::string folder = MakeFolder();
  CutShow(folder, 1000);
  RunResult run = Ferrolith(folder, {"web", "--force", "--single", "--emulator", EMULATOR_DIR, "cut.exe", "cut.html"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_TRUE(Exists(folder + "/cut.html"));
}

// Without --emulator the pinned emulator is fetched once, with npm ci from
// the tool's lockfile, into the cache, and taken from there afterwards. A
// stand-in npm copies the test's emulator in when it is asked for exactly
// that, and fails otherwise.
TEST(WebTest, FetchesThePinnedEmulatorIntoItsCacheOnce) {
  std::string folder = MakeFolder();
  mkdir((folder + "/bin").c_str(), 0755);
  WriteFile(folder + "/bin/npm",
            std::string("#!/bin/sh\n"
                        "echo \"$*\" >>\"$NPM_LOG\"\n"
                        "[ \"$1\" = ci ] && cmp -s package-lock.json \"$PINNED_LOCK\" || exit 1\n"
                        "mkdir node_modules && cp -r \"$EMULATOR\" node_modules/emulators 2>/dev/null\n"),
            0755);
  std::string cache = folder + "/cache/ferrolith/emulators-8.4.2";
  RunOptions options;
  options.Environment = {"PATH=" + folder + "/bin:/usr/bin:/bin", "XDG_CACHE_HOME=" + folder + "/cache",
                         "NPM_LOG=" + folder + "/npm.log", std::string("PINNED_LOCK=") + PINNED_LOCKFILE,
                         "EMULATOR=" + folder + "/missing"};
  RunResult failed = Ferrolith(folder, {"web", "-q", DOS_SHOW, "page"}, options);
  EXPECT_EQ(failed.Status, 1);
  EXPECT_EQ(failed.Err, "ferrolith: fetching the emulator (npm package emulators 8.4.2) into " + cache +
                            "\nferrolith: no emulator: npm could not fetch emulators 8.4.2 (give --emulator DIR)\n");
  EXPECT_EQ(FolderEntries(folder + "/cache/ferrolith"), std::set<std::string>{}) << "nothing half fetched stays";

  options.Environment.back() = std::string("EMULATOR=") + EMULATOR_DIR;
  RunResult fetched = Ferrolith(folder, {"web", "-q", DOS_SHOW, "page"}, options);
  EXPECT_EQ(fetched.Status, 0) << fetched.Err;
  EXPECT_EQ(fetched.Err, "ferrolith: fetching the emulator (npm package emulators 8.4.2) into " + cache + "\n");
  RunResult cached = Ferrolith(folder, {"web", "-q", "--single", DOS_SHOW, "issue.html"}, options);
  EXPECT_EQ(cached.Status, 0) << cached.Err;
  EXPECT_EQ(cached.Err, "");
  EXPECT_EQ(ReadFileText(folder + "/npm.log"), "ci --ignore-scripts --no-audit --no-fund --loglevel=error\n"
                                                   "ci --ignore-scripts --no-audit --no-fund --loglevel=error\n")
      << "npm ci, once for the failure and once for the fetch; never for the cached";
  EXPECT_EQ(ReadFile(folder + "/page/wdosbox.wasm"), ReadFile(std::string(EMULATOR_DIR) + "/dist/wdosbox.wasm"));
}

// The folder's files, and what the page says of the emulator and of how
// it starts the launcher.
TEST(WebTest, TheFolderCarriesTheEmulatorItsLicenceAndWhereItsSourceIs) {
  std::string folder = MakeFolder();
  RunResult run = Ferrolith(folder, {"web", "--notice", "--emulator", EMULATOR_DIR, DOS_SHOW, "page"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(FolderEntries(folder + "/page"),
            (std::set<std::string>{"index.html", "player.js", "emulators.js", "wdosbox.js", "wdosbox.wasm",
                                   "TOLVREEN.EXE", "dosbox.conf", "LICENSE-emulators.txt", "SOURCE-emulators.txt"}));
  EXPECT_EQ(ReadFile(folder + "/page/TOLVREEN.EXE"), ReadFile(DOS_SHOW));
  std::string licence = ReadFileText(std::string(EMULATOR_DIR) + "/LICENSE");
  EXPECT_EQ(ReadFileText(folder + "/page/LICENSE-emulators.txt"), licence);
  EXPECT_NE(ReadFileText(folder + "/page/SOURCE-emulators.txt")
                .find("emulators 8.4.2 (emulators.js, wdosbox.js, wdosbox.wasm), free software under the GNU General "
                      "Public License version 2"),
            std::string::npos);
  std::string page = ReadFileText(folder + "/page/index.html");
  EXPECT_NE(page.find("GNU GENERAL PUBLIC LICENSE"), std::string::npos) << "the page carries the licence";
  EXPECT_NE(page.find("https://github.com/js-dos/emulators"), std::string::npos) << "and says where the source is";
  std::string conf = ReadFileText(folder + "/page/dosbox.conf");
  EXPECT_NE(conf.find("\nc:\ncd \\ISSUE\nTOLVREEN.EXE /(C)\n"), std::string::npos) << conf;
  size_t size = 0;
  for (const std::string& name : FolderEntries(folder + "/page")) size += ReadFile(folder + "/page/" + name).size();
  EXPECT_EQ(run.Out, "page: a page folder playing " + std::string(DOS_SHOW) + " in emulators 8.4.2, " +
                         std::to_string(size) + " bytes\n");
}

std::string Base64(const Bytes& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                 (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += digits[n >> 18];
    out += digits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[n & 63] : '=';
  }
  return out;
}

// The single page carries the launcher file byte for byte, whatever its
// length leaves over of three bytes.
TEST(WebTest, TheSingleFileCarriesTheLauncherFileByteForByte) {
  for (size_t cut : {1000, 1001, 1002}) {
    SCOPED_TRACE(cut);
    std::string folder = MakeFolder();
    CutShow(folder, cut);
    RunResult run =
        Ferrolith(folder, {"web", "-q", "--force", "--single", "--emulator", EMULATOR_DIR, "cut.exe", "cut.html"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(ReadFileText(folder + "/cut.html")
                  .find("[{\"path\": \"ISSUE/TOLVREEN.EXE\", \"base64\": \"" + Base64(ReadFile(folder + "/cut.exe")) +
                        "\"}]"),
              std::string::npos);
  }
}

void ReplaceOnce(std::string& text, const std::string& mark, const std::string& with) {
  size_t at = text.find(mark);
  ASSERT_NE(at, std::string::npos) << mark;
  text.replace(at, mark.size(), with);
}

Bytes Fixture(const char* name) {
  return ReadFile(std::string(name[0] == 'C' ? ISSUE_DOS_FIXTURES_DIR : DOS_FIXTURES_DIR) + "/" + name);
}

// The page at `html` (the folder's index.html, or the single file) made to
// start the capture fixture in C:\ISSUE instead of the launcher, and the
// screen dump after it in C:\: both put on drive C: as the page puts the
// launcher, from the folder or carried in the page.
void StartTheCaptureInstead(const std::string& html, bool single) {
  std::string page = ReadFileText(html);
  std::string dir = html.substr(0, html.rfind('/'));
  if (single) {
    ReplaceOnce(page, "\"}], \"conf\"",
                "\"}, {\"path\": \"ISSUE/CAPTURE.COM\", \"base64\": \"" + Base64(Fixture("CAPTURE.COM")) +
                    "\"}, {\"path\": \"SCRDUMP.COM\", \"base64\": \"" + Base64(Fixture("SCRDUMP.COM")) +
                    "\"}], \"conf\"");
    ReplaceOnce(page, "\\u000aTOLVREEN.EXE\\u000a", "\\u000aCAPTURE\\u000a\\\\SCRDUMP\\u000a");
  } else {
    WriteFile(dir + "/CAPTURE.COM", Fixture("CAPTURE.COM"));
    WriteFile(dir + "/SCRDUMP.COM", Fixture("SCRDUMP.COM"));
    ReplaceOnce(page, "\"href\": \"TOLVREEN.EXE\"}]",
                "\"href\": \"TOLVREEN.EXE\"}, {\"path\": \"ISSUE/CAPTURE.COM\", \"href\": \"CAPTURE.COM\"}, "
                "{\"path\": \"SCRDUMP.COM\", \"href\": \"SCRDUMP.COM\"}]");
    std::string conf = ReadFileText(dir + "/dosbox.conf");
    ReplaceOnce(conf, "\nTOLVREEN.EXE\n", "\nCAPTURE\n\\SCRDUMP\n");
    WriteFile(dir + "/dosbox.conf", conf);
  }
  WriteFile(html, page);
}

// A static server of `dir` on 127.0.0.1, on a port free when it starts;
// stopped when it goes.
class Server {
 public:
  explicit Server(const std::string& dir) {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (probe < 0 || bind(probe, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no free port";
      return;
    }
    close(probe);
    Port = ntohs(address.sin_port);
    Child = fork();
    if (Child == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      execl(PYTHON3, PYTHON3, "-m", "http.server", std::to_string(Port).c_str(), "--bind", "127.0.0.1",
            "--directory", dir.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    EXPECT_TRUE(WaitUntil([&] {
      int s = socket(AF_INET, SOCK_STREAM, 0);
      bool up = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(s);
      return up;
    }, 10)) << "the server did not start";
  }
  ~Server() {
    if (Child > 0) {
      kill(Child, SIGTERM);
      waitpid(Child, nullptr, 0);
    }
  }
  int Port = 0;

 private:
  pid_t Child = -1;
};

// Keys typed on the page, as the DOS show test types them ahead, and the
// arrows: one ends the opening picture; the reader pages on twice, goes two
// lines down and one up, takes the heavy look and
// the normal one again, opens the note with n, takes both looks there,
// goes back with q, opens it with F1 and goes back with Esc, and leaves
// with q; one more ends the closing picture.
const char Keys[] = "x,PageDown,PageDown,ArrowDown,ArrowDown,ArrowUp,b,b,n,b,b,q,F1,Escape,q,x";

// Plays the page at `url` with `keys` until drive C: holds `waitFor` (or
// the page says the issue has ended), what it kept going to `out`.
void Play(const std::string& url, const std::string& out, const std::string& keys = Keys,
          const std::string& waitFor = "SCREEN.SCR") {
  RunOptions options;
  options.Environment = {std::string("CHROMIUM=") + CHROMIUM_EXECUTABLE};
  options.DeadlineSeconds = 100;
  options.CaptureErrors = true;
  RunResult run = RunProgram(out, {NODE_EXECUTABLE, WEB_DRIVER, url, out, keys, waitFor}, options);
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
}

pictures::Image Source(const std::string& name) { return sources::Picture(ISSUE_BUILD_DIR, name); }

// The names in the folder `name` of the emulator's drive C: as tree.json
// has it.
std::set<std::string> FolderOnDrive(const std::string& tree, const std::string& name) {
  std::smatch match;
  std::set<std::string> names;
  if (!std::regex_search(tree, match, std::regex("\"name\":\"" + name + "\",\"nodes\":\\[([^\\]]*)\\]"))) return names;
  std::string nodes = match[1].str();
  std::regex entry("\"name\":\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(nodes.begin(), nodes.end(), entry); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1].str());
  return names;
}

// What a page played with Keys showed, judged as the DOS show test judges
// the same show in DOSBox.
void ExpectTheShow(const std::string& out) {
  EXPECT_EQ(ReadFileText(out + "/outside.txt"), "") << "requests outside the page";

  // The opening picture on the page's canvas, pixel for pixel: the card's
  // six bits a colour value, as the emulator widens them to eight.
  Bytes opening = ReadFile(out + "/opening.rgba");
  pictures::Image chick = Source("chick.ppm");
  ASSERT_EQ(opening.size(), 320u * 200u * 4u);
  int wrong = 0;
  for (size_t i = 0; i < 64000; i++) {
    const pictures::Rgb& want = chick.Pixels[i];
    const uint8_t* shown = opening.data() + 4 * i;
    if (shown[0] >> 2 != want.Red >> 2 || shown[1] >> 2 != want.Green >> 2 || shown[2] >> 2 != want.Blue >> 2)
      wrong++;
  }
  EXPECT_EQ(wrong, 0) << "pixels of the opening picture on the page that differ from chick.ppm";

  screens::ExpectPicture(ReadFile(out + "/PIC0.VGA"), chick, "chick.ppm");
  screens::ExpectPicture(ReadFile(out + "/PIC1.VGA"), Source("l3.ppm"), "l3.ppm");
  EXPECT_FALSE(Exists(out + "/PIC2.VGA")) << "two pictures, no more";

  // Page Down twice and a line down; b, b in the reader and in the note
  // loaded the heavy font and the normal one again (AMB2.COM's font first).
  screens::ExpectPage(screens::TextScreen(ReadFile(out + "/TXT2.SCR")), 47,
                      sources::IssueLines(SHOW_MEMBERS_DIR));
  Bytes normal = ReadFile(out + "/FNT0.BIN"), heavy = ReadFile(out + "/FNT1.BIN");
  EXPECT_EQ(normal, Bytes(&Font.Rows[0][0], &Font.Rows[0][0] + 95 * 16)) << "the issue's own font";
  EXPECT_NE(heavy, normal);
  EXPECT_EQ(heavy.size(), normal.size());
  EXPECT_EQ(ReadFile(out + "/FNT2.BIN"), normal);
  EXPECT_EQ(ReadFile(out + "/FNT3.BIN"), heavy) << "b in the note";
  EXPECT_EQ(ReadFile(out + "/FNT4.BIN"), normal);
  EXPECT_FALSE(Exists(out + "/FNT5.BIN")) << "q, F1 and Esc in the note load no font";
  DosScreen note = screens::TextScreen(ReadFile(out + "/TXT4.SCR"));
  ASSERT_FALSE(note.Cells.empty());
  EXPECT_EQ(note.Text(0), " the author's note");
  EXPECT_EQ(screens::TextScreen(ReadFile(out + "/TXT5.SCR")).Text(0), " the author's note") << "F1 opens it again";

  // The credits, and only the launcher, the capture and the pictures left
  // in the launcher's folder.
  Bytes credits = ReadFile(out + "/SCREEN.SCR");
  ASSERT_GE(credits.size(), 4000u);
  credits.resize(4000);
  EXPECT_EQ(screens::TextScreen(credits).Text(0), ".[k3] " + CreditLines[0]);
  EXPECT_EQ(FolderOnDrive(ReadFileText(out + "/tree.json"), "ISSUE"),
            (std::set<std::string>{"TOLVREEN.EXE", "CAPTURE.COM", "CHICK.LBM", "L3.LBM"}));
  EXPECT_EQ(ReadFileText(out + "/status.txt"), "the issue has ended: reload the page to start it again");
}

TEST(WebTest, TheFolderPlaysTheShowOverALocalServer) {
  std::string folder = MakeFolder();
  RunResult run = Ferrolith(folder, {"web", "--emulator", EMULATOR_DIR, DOS_SHOW, "page"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  StartTheCaptureInstead(folder + "/page/index.html", false);
  mkdir((folder + "/out").c_str(), 0755);
  Server server(folder + "/page");
  ASSERT_NE(server.Port, 0);
  Play("http://127.0.0.1:" + std::to_string(server.Port) + "/index.html", folder + "/out");
  ExpectTheShow(folder + "/out");
}

TEST(WebTest, TheSingleFilePlaysTheShowFromDisk) {
  std::string folder = MakeFolder();
  RunResult run = Ferrolith(folder, {"web", "--single", "--emulator", EMULATOR_DIR, DOS_SHOW, "issue.html"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  StartTheCaptureInstead(folder + "/issue.html", true);
  mkdir((folder + "/out").c_str(), 0755);
  Play("file://" + folder + "/issue.html", folder + "/out");
  ExpectTheShow(folder + "/out");
}

// The page as written, with --notice: Enter ends the notice, the reader
// alone runs (it writes no picture) and q leaves it; the launcher's
// folder then holds the launcher alone, and the page says it has ended.
TEST(WebTest, TheNoticeWaitsForEnterThenTheReaderRunsAlone) {
  std::string folder = MakeFolder();
  RunResult run = Ferrolith(folder, {"web", "--notice", "--emulator", EMULATOR_DIR, DOS_SHOW, "page"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  mkdir((folder + "/out").c_str(), 0755);
  Server server(folder + "/page");
  ASSERT_NE(server.Port, 0);
  Play("http://127.0.0.1:" + std::to_string(server.Port) + "/index.html", folder + "/out", "Enter,q", "");
  EXPECT_EQ(ReadFileText(folder + "/out/outside.txt"), "") << "requests outside the page";
  EXPECT_EQ(FolderOnDrive(ReadFileText(folder + "/out/tree.json"), "ISSUE"), std::set<std::string>{"TOLVREEN.EXE"});
  EXPECT_EQ(ReadFileText(folder + "/out/status.txt"), "the issue has ended: reload the page to start it again");
}

}  // namespace

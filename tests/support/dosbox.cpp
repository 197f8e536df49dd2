#include "tests/support/dosbox.h"

#include "tests/support/files.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Fixed cycles and no sound, so a run takes the same course every time and
// needs no audio device; no EMS, XMS or UMB, so the programs see a plain DOS.
const char Configuration[] = R"([sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[render]
frameskip=10
[cpu]
core=normal
cputype=auto
cycles=fixed 30000
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[midi]
mpu401=none
mididevice=none
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[dos]
xms=false
ems=false
umb=false
keyboardlayout=none
[ipx]
ipx=false
)";

fs::path DosToHost(const fs::path& drive, const std::string& dosPath) {
  std::string relative = dosPath;
  for (char& c : relative) {
    if (c == '\\') c = '/';
  }
  while (!relative.empty() && relative[0] == '/') relative.erase(0, 1);
  return drive / relative;
}

}  // namespace

std::string DosScreen::Text(int row) const {
  std::string text;
  for (int column = 0; column < 80; column++) text += static_cast<char>(Char(row, column));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

DosBox::DosBox() {
  std::string pattern = (fs::temp_directory_path() / "dosbox-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  Root = pattern;
  fs::create_directory(Root / "home");
  fs::create_directory(Root / "c");
}

DosBox::~DosBox() {
  std::error_code ignored;
  fs::remove_all(Root, ignored);
}

fs::path DosBox::Host(const std::string& dosPath) const { return DosToHost(Root / "c", dosPath); }

void DosBox::Put(const std::string& dosPath, const std::vector<uint8_t>& bytes) const {
  WriteFile(Host(dosPath).string(), bytes);
}

void DosBox::MakeFolder(const std::string& dosPath) const { fs::create_directories(Host(dosPath)); }

std::string DosBox::Command(const std::vector<std::string>& lines, int seconds) const {
  std::string batch = "@echo off\r\n";
  for (const std::string& line : lines) batch += line + "\r\n";
  batch += "exit\r\n";
  WriteFile((Root / "c" / "RUN.BAT").string(), batch);
  WriteFile((Root / "dosbox.conf").string(), std::string(Configuration) + "[autoexec]\nmount c \"" +
                                                 (Root / "c").string() + "\"\nc:\ncall RUN.BAT\nexit\n");
  std::ostringstream command;
  command << "cd '" << Root.string() << "' && HOME='" << (Root / "home").string()
          << "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout --foreground -k 2 " << seconds << " '"
          << DOSBOX_EXECUTABLE << "' -conf dosbox.conf >dosbox.log 2>&1";
  return command.str();
}

int DosBox::Run(const std::vector<std::string>& lines, int seconds) const {
  int status = system(Command(lines, seconds).c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool DosBox::RunWhile(const std::vector<std::string>& lines,
                      const std::function<void()>& whileRunning) const {
  std::string command = Command(lines, 600);
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(child, child);
  whileRunning();
  int status = 0;
  bool ended = waitpid(child, &status, WNOHANG) == child;
  if (!ended) {
    kill(-child, SIGKILL);
    waitpid(child, &status, 0);
  }
  return ended;
}

bool DosBox::Exists(const std::string& dosPath) const { return fs::exists(Host(dosPath)); }

std::vector<uint8_t> DosBox::Read(const std::string& dosPath) const {
  return TextBytes(ReadFileText(Host(dosPath).string()));
}

std::string DosBox::ReadText(const std::string& dosPath) const {
  std::vector<uint8_t> bytes = Read(dosPath);
  return std::string(bytes.begin(), bytes.end());
}

std::set<std::string> DosBox::Files(const std::string& dosFolder) const {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(Host(dosFolder))) {
    if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  }
  return names;
}

DosScreen DosBox::Screen(const std::string& dosPath) const {
  std::vector<uint8_t> bytes = Read(dosPath);
  DosScreen screen;
  if (bytes.size() != 4002) return screen;
  screen.Cells.assign(bytes.begin(), bytes.begin() + 4000);
  screen.Row = bytes[4000];
  screen.Column = bytes[4001];
  return screen;
}

std::vector<std::string> SaveErrorLevel(const std::string& dosPath, const std::string& label) {
  std::vector<std::string> lines;
  for (int level = 255; level >= 1; level--) {
    lines.push_back("if errorlevel " + std::to_string(level) + " goto " + label + std::to_string(level));
  }
  lines.push_back("echo 0 > " + dosPath);
  lines.push_back("goto " + label + "end");
  for (int level = 255; level >= 1; level--) {
    lines.push_back(":" + label + std::to_string(level));
    lines.push_back("echo " + std::to_string(level) + " > " + dosPath);
    lines.push_back("goto " + label + "end");
  }
  lines.push_back(":" + label + "end");
  return lines;
}

int SavedErrorLevel(const DosBox& box, const std::string& dosPath) {
  if (!box.Exists(dosPath)) return -1;
  std::istringstream in(box.ReadText(dosPath));
  int level = -1;
  in >> level;
  return level;
}

// The progress line of long work on standard error (progress.h).
#include "tools/progress.h"

#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace ferrolith {

namespace {

bool Enabled = false;
int Terminal = 2;
bool Running = false;
bool Shown = false;
std::string What;
int64_t Total = 0;
int64_t Done = 0;
int64_t Started = 0;
int64_t NextDraw = 0;

constexpr int64_t Millisecond = 1000000;
int64_t FirstDraw = 500 * Millisecond;
constexpr int64_t Redraw = 500 * Millisecond;

int64_t Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

void Put(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(Terminal, text.data() + done, text.size() - done);
    if (n <= 0) return;  // a terminal that takes no more gets no progress
    done += static_cast<size_t>(n);
  }
}

std::string Amount(int64_t bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  double value = static_cast<double>(bytes);
  int unit = 0;
  while (value >= 1024 && unit < 4) value /= 1024, unit++;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

void Draw() {
  int percent = Total > 0 ? static_cast<int>(Done * 100 / Total) : 100;
  std::string figures = ": " + Amount(Done) + " of " + Amount(Total) + " (" + std::to_string(percent) + "%)";
  std::string what = What;
  // One line of the terminal, so that the carriage return comes back to
  // its start: the description gives way.
  winsize size{};
  if (ioctl(Terminal, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    size_t room = size.ws_col - 1;
    if (what.size() + figures.size() > room) {
      size_t keep = room > figures.size() + 3 ? room - figures.size() - 3 : 0;
      what = what.substr(0, keep) + "...";
    }
  }
  Put("\r" + what + figures + "\x1b[K");
  Shown = true;
}

}  // namespace

void ShowProgress(bool on, int terminal, int64_t firstDrawMilliseconds) {
  Enabled = on;
  Terminal = terminal;
  FirstDraw = firstDrawMilliseconds * Millisecond;
}

Progress::Progress(const std::string& what, int64_t total) : Outer(!Running) {
  if (!Outer) return;
  Running = true;
  What = "ferrolith: " + what;
  Total = total;
  Done = 0;
  Started = Now();
  NextDraw = Started + FirstDraw;
}

Progress::~Progress() {
  if (!Outer) return;
  ProgressClear();
  Running = false;
}

void ProgressAdvance(int64_t bytes) {
  if (!Running) return;
  Done += bytes;
  if (!Enabled) return;
  int64_t now = Now();
  if (now < NextDraw) return;
  NextDraw = now + Redraw;
  Draw();
}

void ProgressClear() {
  if (!Shown) return;
  Put("\r\x1b[K");
  Shown = false;
}

}  // namespace ferrolith

// Progress of long work, shown in place on standard error: what is being
// done, the bytes done of the bytes to do and the percentage, redrawn twice
// a second once the work has taken half a second, and cleared when it ends.
// Off unless the front end turns it on (standard error a terminal, no -q),
// so the library stays silent in pipes and in tests.
#ifndef TOOLS_PROGRESS_H
#define TOOLS_PROGRESS_H

#include <stdint.h>

#include <string>

namespace ferrolith {

// Turns the display on or off for the rest of the process; `terminal` is the
// descriptor it is drawn on, and a piece of work is first drawn once it has
// taken `firstDrawMilliseconds`.
void ShowProgress(bool on, int terminal = 2, int64_t firstDrawMilliseconds = 500);

// One piece of work of `total` bytes, described by `what` ("packing
// out/tolvreen.exe"), from construction to destruction. The copy unit
// reports each piece it moves; a second Progress while one is running
// adds nothing of its own.
class Progress {
 public:
  Progress(const std::string& what, int64_t total);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

 private:
  bool Outer;
};

// Counts `bytes` as done; redraws the line when it is due.
void ProgressAdvance(int64_t bytes);

// Takes the line off the screen, so that a message can be written; the next
// redraw brings it back.
void ProgressClear();

}  // namespace ferrolith

#endif

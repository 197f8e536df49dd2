// Runs DOS programs in DOSBox, headless, for the tests: a private folder per
// run holds DOSBox's home, its configuration and the host folder mounted as
// drive C:; a batch file runs there, and the test reads what it left behind.
#ifndef TESTS_SUPPORT_DOSBOX_H
#define TESTS_SUPPORT_DOSBOX_H

#include <stdint.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

// The text screen as a screen-dump fixture wrote it: 80 x 25 cells of
// character and attribute, then the cursor's row and column.
struct DosScreen {
  std::vector<uint8_t> Cells;  // 4000 bytes
  int Row = -1, Column = -1;

  uint8_t Char(int row, int column) const { return Cells[(row * 80 + column) * 2]; }
  uint8_t Attribute(int row, int column) const { return Cells[(row * 80 + column) * 2 + 1]; }
  // The characters of `row`, trailing blanks dropped.
  std::string Text(int row) const;
};

class DosBox {
 public:
  DosBox();
  ~DosBox();
  DosBox(const DosBox&) = delete;
  DosBox& operator=(const DosBox&) = delete;

  // The host path of a DOS path on drive C: ("WORK\\TOLVREEN.EXE").
  std::filesystem::path Host(const std::string& dosPath) const;
  void Put(const std::string& dosPath, const std::vector<uint8_t>& bytes) const;
  void MakeFolder(const std::string& dosPath) const;

  // Runs `lines` as a batch file from C:\ with echo off, then leaves
  // DOSBox. Returns the exit status of timeout(1): 124 when DOSBox was
  // still running after `seconds`.
  int Run(const std::vector<std::string>& lines, int seconds = 30) const;
  // Runs `lines` the same way and calls `whileRunning` meanwhile; then ends
  // DOSBox if it still runs. True when DOSBox had ended by itself.
  bool RunWhile(const std::vector<std::string>& lines, const std::function<void()>& whileRunning) const;

  // What a run left: a file's bytes (empty when it is missing), the names of
  // the files in a folder, a screen dump.
  bool Exists(const std::string& dosPath) const;
  std::vector<uint8_t> Read(const std::string& dosPath) const;
  std::string ReadText(const std::string& dosPath) const;
  std::set<std::string> Files(const std::string& dosFolder) const;
  DosScreen Screen(const std::string& dosPath) const;

 private:
  // The shell command that runs `lines` in DOSBox for `seconds` at most.
  std::string Command(const std::vector<std::string>& lines, int seconds) const;
  std::filesystem::path Root;
};

// Batch lines that write the ERRORLEVEL of the command before them, as a
// decimal number, to `dosPath`. GOTO keeps each redirection out of a false
// IF, which would still empty the file; `label` keeps the ladder's labels
// apart from those of another ladder in the same batch.
std::vector<std::string> SaveErrorLevel(const std::string& dosPath, const std::string& label);

// The error level a ladder saved, or -1.
int SavedErrorLevel(const DosBox& box, const std::string& dosPath);

#endif

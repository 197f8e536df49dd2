// A small terminal for the tests: it takes what a program writes to a
// pseudo-terminal and keeps the cells it would show, with their colours.
// It knows what the launcher and the issue's programs send, and what
// Wine's console sends for them: cursor positioning and moves, SGR colours
// (16, 256 and 24-bit), erasing the screen, the alternate screen and UTF-8
// text. Each time the screen is erased or the alternate screen is left,
// what was on it is kept as a snapshot.
#ifndef TESTS_ISSUE_VT_H
#define TESTS_ISSUE_VT_H

#include <string>
#include <vector>

namespace vt {

enum Kind { Default, Indexed, Direct };

struct Colour {
  Kind kind = Default;
  int value = 0;  // the palette index, or red << 16 | green << 8 | blue
  bool operator==(const Colour& o) const { return kind == o.kind && value == o.value; }
};

struct Cell {
  std::string text = " ";  // one character, as UTF-8
  Colour foreground, background;
  bool bold = false;
};

struct Screen {
  int columns = 0, rows = 0;
  std::vector<Cell> cells;
  const Cell& At(int x, int y) const { return cells[static_cast<size_t>(y * columns + x)]; }
  // The characters of a row, trailing blanks dropped.
  std::string Row(int y) const {
    std::string s;
    for (int x = 0; x < columns; x++) s += At(x, y).text;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

class Terminal {
 public:
  Terminal(int columns, int rows) : columns_(columns), rows_(rows) {
    main_ = Blank();
    alternate_ = Blank();
  }

  void Feed(const std::string& bytes) {
    for (char c : bytes) Byte(static_cast<unsigned char>(c));
  }

  const Screen& Current() const { return alternateOn_ ? alternate_ : main_; }
  const std::vector<Screen>& Snapshots() const { return snapshots_; }
  int CursorX() const { return x_; }
  int CursorY() const { return y_; }

 private:
  Screen Blank() const {
    Screen s;
    s.columns = columns_;
    s.rows = rows_;
    s.cells.assign(static_cast<size_t>(columns_ * rows_), Cell());
    return s;
  }
  Screen& Live() { return alternateOn_ ? alternate_ : main_; }

  void Byte(unsigned char c) {
    switch (state_) {
      case Ground: Ground_(c); return;
      case Escape:
        if (c == '[') {
          state_ = Csi;
          params_.clear();
        } else {
          state_ = Ground;
        }
        return;
      case Csi:
        if (c >= 0x40 && c <= 0x7E) {
          Dispatch(static_cast<char>(c));
          state_ = Ground;
        } else {
          params_ += static_cast<char>(c);
        }
        return;
    }
  }

  void Ground_(unsigned char c) {
    if (pendingUtf8_ > 0) {
      utf8_ += static_cast<char>(c);
      if (--pendingUtf8_ == 0) Print(utf8_);
      return;
    }
    if (c == 27) {
      state_ = Escape;
      return;
    }
    if (c == '\r') {
      x_ = 0;
      wrap_ = false;
      return;
    }
    if (c == '\n') {
      LineFeed();
      wrap_ = false;
      return;
    }
    if (c == 8) {
      if (x_ > 0) x_--;
      wrap_ = false;
      return;
    }
    if (c < 32) return;
    if (c >= 0xC0) {
      utf8_ = std::string(1, static_cast<char>(c));
      pendingUtf8_ = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      return;
    }
    Print(std::string(1, static_cast<char>(c)));
  }

  void LineFeed() {
    if (y_ + 1 < rows_) {
      y_++;
      return;
    }
    Screen& s = Live();
    s.cells.erase(s.cells.begin(), s.cells.begin() + columns_);
    s.cells.resize(static_cast<size_t>(columns_ * rows_), Cell());
  }

  void Print(const std::string& text) {
    if (wrap_) {
      x_ = 0;
      LineFeed();
      wrap_ = false;
    }
    Cell& cell = Live().cells[static_cast<size_t>(y_ * columns_ + x_)];
    cell.text = text;
    cell.foreground = foreground_;
    cell.background = background_;
    cell.bold = bold_;
    if (x_ + 1 < columns_) {
      x_++;
    } else {
      wrap_ = true;  // the cursor waits at the margin until the next character
    }
  }

  std::vector<int> Numbers() const {
    std::vector<int> out;
    int v = 0;
    bool any = false;
    for (char c : params_) {
      if (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        any = true;
      } else if (c == ';') {
        out.push_back(any ? v : 0);
        v = 0;
        any = false;
      }
    }
    out.push_back(any ? v : 0);
    return out;
  }

  void Dispatch(char final) {
    std::vector<int> n = Numbers();
    wrap_ = false;
    if (!params_.empty() && params_[0] == '?') {
      if (n[0] == 1049 && final == 'h' && !alternateOn_) {
        alternateOn_ = true;
        alternate_ = Blank();
      } else if (n[0] == 1049 && final == 'l' && alternateOn_) {
        snapshots_.push_back(alternate_);
        alternateOn_ = false;
      }
      return;
    }
    switch (final) {
      case 'H':
        y_ = std::min(std::max(n[0], 1), rows_) - 1;
        x_ = std::min(std::max(n.size() > 1 ? n[1] : 1, 1), columns_) - 1;
        break;
      case 'A': y_ = std::max(y_ - std::max(n[0], 1), 0); break;
      case 'B': y_ = std::min(y_ + std::max(n[0], 1), rows_ - 1); break;
      case 'C': x_ = std::min(x_ + std::max(n[0], 1), columns_ - 1); break;
      case 'D': x_ = std::max(x_ - std::max(n[0], 1), 0); break;
      case 'J':
        if (n[0] == 2) {
          snapshots_.push_back(Live());
          Live() = Blank();
        }
        break;
      case 'K':
        for (int x = x_; x < columns_; x++) Live().cells[static_cast<size_t>(y_ * columns_ + x)] = Cell();
        break;
      case 'm': Sgr(n); break;
    }
  }

  void Sgr(const std::vector<int>& n) {
    for (size_t i = 0; i < n.size(); i++) {
      int p = n[i];
      if (p == 0) {
        foreground_ = background_ = Colour();
        bold_ = false;
      } else if (p == 1) {
        bold_ = true;
      } else if (p == 22) {
        bold_ = false;
      } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
        foreground_ = {Indexed, p >= 90 ? p - 90 + 8 : p - 30};
      } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
        background_ = {Indexed, p >= 100 ? p - 100 + 8 : p - 40};
      } else if (p == 39) {
        foreground_ = Colour();
      } else if (p == 49) {
        background_ = Colour();
      } else if ((p == 38 || p == 48) && i + 2 < n.size() && n[i + 1] == 5) {
        (p == 38 ? foreground_ : background_) = {Indexed, n[i + 2]};
        i += 2;
      } else if ((p == 38 || p == 48) && i + 4 < n.size() && n[i + 1] == 2) {
        (p == 38 ? foreground_ : background_) = {Direct, (n[i + 2] << 16) | (n[i + 3] << 8) | n[i + 4]};
        i += 4;
      }
    }
  }

  enum State { Ground, Escape, Csi };
  int columns_, rows_;
  Screen main_, alternate_;
  bool alternateOn_ = false;
  std::vector<Screen> snapshots_;
  State state_ = Ground;
  std::string params_;
  std::string utf8_;
  int pendingUtf8_ = 0;
  int x_ = 0, y_ = 0;
  bool wrap_ = false;
  Colour foreground_, background_;
  bool bold_ = false;
};

}  // namespace vt

#endif

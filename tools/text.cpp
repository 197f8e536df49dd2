// The text and the author's note from UTF-8: converted to code page
// 437 through the one table the consoles draw it with, then laid out as the
// reader reads them.
#include <string>
#include <vector>

#include "issue/lib/pager.h"
#include "issue/tools/records.h"
#include "codepage/codepage.h"
#include "tools/launcherfile.h"
#include "tools/kit.h"

namespace ferrolith {

namespace {

// The code page 437 byte for each Unicode character of the upper half
// (128 to 255); 0 where the character is not there.
struct Cp437Inverse {
  std::vector<std::pair<uint32_t, uint8_t>> Pairs;
  Cp437Inverse() {
    for (int c = 128; c < 256; c++) Pairs.emplace_back(Cp437Unicode(static_cast<uint8_t>(c)), c);
  }
  uint8_t Find(uint32_t u) const {
    for (const auto& pair : Pairs)
      if (pair.first == u) return pair.second;
    return 0;
  }
};

std::string Hex(uint32_t u) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string digits;
  do {
    digits.insert(digits.begin(), Digits[u % 16]);
    u /= 16;
  } while (u != 0);
  while (digits.size() < 4) digits.insert(digits.begin(), '0');
  return digits;
}

// One line of the input in code page 437, with the place of each of its
// characters.
struct Line {
  std::string Bytes;
  int Number = 0;
};

[[noreturn]] void Refuse(const std::string& shown, int line, int column, const std::string& what) {
  throw ToolError(shown, "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
}

// Splits UTF-8 text into lines (LF or CR LF) of code page 437. Blanks and
// tabs stay; every other control character, and every character the code
// page lacks or keeps only among its control bytes, is refused. Sets
// `terminated` when the last line has its line end.
std::vector<Line> Decode(const std::string& utf8, const std::string& shown, bool* terminated) {
  static const Cp437Inverse inverse;
  std::vector<Line> lines;
  Line line;
  line.Number = 1;
  int column = 1;
  size_t at = 0;
  // A byte order mark says only that the text is UTF-8.
  if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
  *terminated = false;
  while (at < utf8.size()) {
    uint8_t first = static_cast<uint8_t>(utf8[at]);
    if (first == '\n' || (first == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n')) {
      at += first == '\r' ? 2 : 1;
      lines.push_back(line);
      line.Bytes.clear();
      line.Number++;
      column = 1;
      *terminated = true;
      continue;
    }
    *terminated = false;
    // The character: its length from the first byte, continuation bytes
    // after it, no overlong form, no surrogate, nothing past U+10FFFF.
    int length = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 0;
    uint32_t u = length == 1 ? first : length == 2 ? first & 0x1Fu : length == 3 ? first & 0x0Fu : first & 0x07u;
    bool valid = length > 0 && at + static_cast<size_t>(length) <= utf8.size();
    for (int k = 1; valid && k < length; k++) {
      uint8_t next = static_cast<uint8_t>(utf8[at + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      u = (u << 6) | (next & 0x3Fu);
    }
    static const uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!valid || u < Least[length] || (u >= 0xD800 && u < 0xE000) || u > 0x10FFFF) {
      Refuse(shown, line.Number, column,
             "byte 0x" + Hex(first).substr(2) + " is not UTF-8; save the text as UTF-8");
    }
    if (u == '\t' || (u >= 32 && u < 127)) {
      line.Bytes.push_back(static_cast<char>(u));
    } else if (u < 32 || u == 127 || (u >= 0x80 && u < 0xA0)) {
      Refuse(shown, line.Number, column, "the control character U+" + Hex(u) + " has no place in a text");
    } else {
      uint8_t c = inverse.Find(u);
      if (c == 0) {
        Refuse(shown, line.Number, column,
               "'" + utf8.substr(at, static_cast<size_t>(length)) + "' (U+" + Hex(u) +
                   ") is not in the DOS character set (code page 437)");
      }
      line.Bytes.push_back(static_cast<char>(c));
    }
    at += static_cast<size_t>(length);
    column++;
  }
  if (!line.Bytes.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<uint8_t> TextRecords(const std::string& utf8, const std::string& shown) {
  bool terminated = false;
  std::vector<std::string> records;
  for (const Line& line : Decode(utf8, shown, &terminated)) {
    std::vector<std::string> wrapped = records::Wrap(line.Bytes + "\n");
    if (records.size() + wrapped.size() > static_cast<size_t>(RecordCount)) {
      Refuse(shown, line.Number, 1,
             "the text runs past the reader's " + std::to_string(RecordCount) + " lines (of up to " +
                 std::to_string(RecordText) + " characters, long lines wrapped) here");
    }
    records.insert(records.end(), wrapped.begin(), wrapped.end());
  }
  std::vector<uint8_t> out;
  std::string error;
  if (!records::Build(records, &out, &error)) throw ToolError(shown, error);
  return out;
}

std::vector<uint8_t> NoteText(const std::string& utf8, const std::string& shown) {
  bool terminated = false;
  std::vector<Line> lines = Decode(utf8, shown, &terminated);
  std::vector<uint8_t> out;
  const std::string limit = "the note runs past the " + std::to_string(NoteMaxBytes) + " bytes and " +
                            std::to_string(NoteLines) + " lines that every reader keeps of it";
  for (size_t i = 0; i < lines.size(); i++) {
    if (i >= static_cast<size_t>(NoteLines)) Refuse(shown, lines[i].Number, 1, limit);
    std::string expanded;
    for (char c : lines[i].Bytes) {
      if (c != '\t') {
        expanded += c;
        continue;
      }
      do expanded += ' ';
      while (expanded.size() % records::TabWidth != 0);
    }
    if (i + 1 < lines.size() || terminated) expanded += "\r\n";
    if (out.size() + expanded.size() > static_cast<size_t>(NoteMaxBytes)) {
      // The column of the first character that does not fit; a tab counts
      // as the blanks it became.
      size_t room = static_cast<size_t>(NoteMaxBytes) - out.size();
      Refuse(shown, lines[i].Number, static_cast<int>(room) + 1, limit);
    }
    out.insert(out.end(), expanded.begin(), expanded.end());
  }
  return out;
}

std::string Cp437FromUtf8(const std::string& utf8, const std::string& shown) {
  bool terminated = false;
  std::vector<Line> lines = Decode(utf8, shown, &terminated);
  std::string out;
  for (size_t i = 0; i < lines.size(); i++) out += lines[i].Bytes + (i + 1 < lines.size() || terminated ? "\n" : "");
  return out;
}

std::string Utf8FromCp437(const std::string& text) {
  std::string out;
  for (char c : text) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (byte < 128) {
      out += c;
      continue;
    }
    uint8_t bytes[3];
    int32_t n = Cp437Utf8(byte, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
  }
  return out;
}

}  // namespace ferrolith

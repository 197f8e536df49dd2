// The text and the author's note from UTF-8: converted to code page
// 437 through the one table the consoles draw it with (and, on request,
// each character it lacks to its nearest plain form through glibc's
// transliteration), then laid out as the reader reads them; and both back
// as UTF-8. Every fault of a text is found in one pass and all are named
// before it is refused.
#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "issue/lib/pager.h"
#include "issue/tools/records.h"
#include "codepage/codepage.h"
#include "tools/launcherfile.h"
#include "tools/kit.h"

namespace ferrolith {

namespace {

// The bytes the text's own layout takes: the tab, expanded to blanks, and
// line feed and carriage return, the line ends of the text and of the note
// (which the reader cuts into lines at either). Their glyphs are refused,
// since the bytes could not stand for them.
bool LayoutByte(uint8_t c) { return c == '\t' || c == '\n' || c == '\r'; }

const char* LayoutName(uint8_t c) { return c == '\t' ? "a tab" : "a line end"; }

// The code page 437 byte for each Unicode character the consoles draw for
// one: the upper half and the glyphs of the control bytes (1 to 31 and
// 127), those of the layout bytes left out.
struct Cp437Inverse {
  std::unordered_map<uint32_t, uint8_t> Bytes;
  Cp437Inverse() {
    for (int c = 1; c < 256; c++) {
      if ((c >= 32 && c < 127) || LayoutByte(static_cast<uint8_t>(c))) continue;
      Bytes.emplace(Cp437Unicode(static_cast<uint8_t>(c)), static_cast<uint8_t>(c));
    }
  }
  // 0 where the code page lacks `u`.
  uint8_t Find(uint32_t u) const {
    auto found = Bytes.find(u);
    return found == Bytes.end() ? 0 : found->second;
  }
  // The layout byte whose glyph `u` is, or 0.
  static uint8_t LayoutGlyph(uint32_t u) {
    for (uint8_t c : {uint8_t{'\t'}, uint8_t{'\n'}, uint8_t{'\r'}}) {
      if (Cp437Unicode(c) == u) return c;
    }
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

// Whether a byte may stand in the output: for a text anything but the
// control bytes that are not glyphs; for a picture's words no control byte
// at all, since the picture programs write those as blanks.
bool Allowed(uint8_t c, Charset charset) {
  if (charset == Charset::Words) return c >= 32 && c != 127;
  return c != 0 && !LayoutByte(c);
}

// glibc's transliteration: the nearest plain form of a character in code
// page 437, as `iconv -t CP437//TRANSLIT` gives it. It is
// looked up under the C.UTF-8 locale, whose tables know the letters with
// strokes (ø to o) that the plain C locale does not. One converter serves
// every text of the run (Plain()), reset before each character.
class Transliteration {
 public:
  Transliteration() {
    Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    locale_t old = Locale != static_cast<locale_t>(0) ? uselocale(Locale) : static_cast<locale_t>(0);
    Converter = iconv_open("CP437//TRANSLIT", "UTF-8");
    if (old != static_cast<locale_t>(0)) uselocale(old);
  }
  ~Transliteration() {
    if (Converter != reinterpret_cast<iconv_t>(-1)) iconv_close(Converter);
    if (Locale != static_cast<locale_t>(0)) freelocale(Locale);
  }
  Transliteration(const Transliteration&) = delete;
  Transliteration& operator=(const Transliteration&) = delete;

  // The form of the UTF-8 character `character`, or "" where it has none
  // (glibc writes "?" for those) or one with bytes `charset` cannot hold.
  std::string Form(const std::string& character, Charset charset) {
    if (Converter == reinterpret_cast<iconv_t>(-1)) return "";
    locale_t old = Locale != static_cast<locale_t>(0) ? uselocale(Locale) : static_cast<locale_t>(0);
    iconv(Converter, nullptr, nullptr, nullptr, nullptr);
    char out[32];
    char* in = const_cast<char*>(character.data());
    size_t inLeft = character.size(), outLeft = sizeof out;
    char* to = out;
    size_t result = iconv(Converter, &in, &inLeft, &to, &outLeft);
    if (old != static_cast<locale_t>(0)) uselocale(old);
    std::string form(out, static_cast<size_t>(to - out));
    if (result == static_cast<size_t>(-1) || inLeft != 0 || form.empty() || form.find('?') != std::string::npos) {
      return "";
    }
    for (char c : form) {
      if (!Allowed(static_cast<uint8_t>(c), charset)) return "";
    }
    return form;
  }

 private:
  locale_t Locale = static_cast<locale_t>(0);
  iconv_t Converter = reinterpret_cast<iconv_t>(-1);
};

// The run's one transliteration, opened when a text first needs it.
Transliteration& Plain() {
  static Transliteration plain;
  return plain;
}

// The faults of one input, each with its place; said in the input's order
// on `out` and then refused as a whole, or, without `out`, the first one
// refused.
class Faults {
 public:
  Faults(const std::string& shown, std::ostream* out) : Shown(shown), Out(out) {}
  // A fault at `line`, `column`; `what()` says what it is, asked only
  // for a fault that is to be said.
  template <typename What>
  void Add(int line, int column, What what, bool replaceable = false) {
    Count++;
    if (replaceable) Replaceable++;
    if (Out == nullptr) {
      // Only the first in the input's order is said: the earliest added
      // of those at the least place.
      if (Listed.empty()) {
        Listed.push_back({line, column, what()});
      } else if (Before({line, column, {}}, Listed[0])) {
        Listed[0] = {line, column, what()};
      }
    } else if (Listed.size() < MaxListed) {
      Listed.push_back({line, column, what()});
    }
  }
  void Finish() {
    if (Count == 0) return;
    // Most come in the input's order already.
    if (!std::is_sorted(Listed.begin(), Listed.end(), Before)) std::stable_sort(Listed.begin(), Listed.end(), Before);
    if (Out == nullptr) throw ToolError(Shown, Place(Listed[0]));
    for (const Fault& fault : Listed) Say(*Out, Shown, Place(fault));
    std::string summary = "not written: " + std::to_string(Count) + (Count == 1 ? " fault" : " faults");
    if (Count > Listed.size()) summary += " (the first " + std::to_string(Listed.size()) + " named above)";
    if (Replaceable == Count) {
      summary += Count == 1 ? "; --replace writes its nearest plain form" : "; --replace writes the nearest plain form of each";
    } else if (Replaceable > 0) {
      summary += "; --replace writes the nearest plain form of " + std::to_string(Replaceable) + " of them";
    }
    throw ToolError(Shown, summary);
  }

 private:
  struct Fault {
    int Line, Column;
    std::string What;
  };
  static bool Before(const Fault& a, const Fault& b) {
    return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
  }
  static std::string Place(const Fault& fault) {
    return "line " + std::to_string(fault.Line) + ", column " + std::to_string(fault.Column) + ": " + fault.What;
  }
  static constexpr size_t MaxListed = 1000;
  std::string Shown;
  std::ostream* Out;
  std::vector<Fault> Listed;
  size_t Count = 0, Replaceable = 0;
};

// One line of the input in the output's bytes: Length bytes from Start of
// Decoded::Bytes, and its number.
struct Line {
  size_t Start;
  size_t Length;
  int Number;
};

// The lines of a text: their bytes, each line followed by a line feed, and
// where each lies in them.
struct Decoded {
  std::string Bytes;
  std::vector<Line> Lines;
};

// Splits UTF-8 text into lines (LF or CR LF) of code page 437 (without
// its control bytes, for a picture's words). Blanks, and in a text tabs,
// stay; every other control character, and every character the output
// lacks or that stands for a byte of the layout, is a fault, unless
// `replace` finds it a plain form. Sets `terminated` when the last line has
// its line end.
Decoded Decode(const std::string& utf8, Charset charset, bool replace, Faults& faults, bool* terminated) {
  static const Cp437Inverse inverse;
  std::unordered_map<uint32_t, std::string> forms;
  Decoded decoded;
  std::string& bytes = decoded.Bytes;
  std::vector<Line>& lines = decoded.Lines;
  bytes.reserve(utf8.size() + 1);
  Line line{0, 0, 1};  // the line being read: where it starts and its number
  int column = 1;
  size_t at = 0;
  // A byte order mark says only that the text is UTF-8.
  if (utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
  *terminated = false;
  while (at < utf8.size()) {
    uint8_t first = static_cast<uint8_t>(utf8[at]);
    // Printable ASCII, most of any text, stands for itself.
    if (first >= 32 && first < 127) {
      bytes.push_back(static_cast<char>(first));
      at++;
      column++;
      *terminated = false;
      continue;
    }
    if (first == '\n' || (first == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n')) {
      at += first == '\r' ? 2 : 1;
      line.Length = bytes.size() - line.Start;
      lines.push_back(line);
      bytes.push_back('\n');
      line.Start = bytes.size();
      line.Number = static_cast<int>(lines.size()) + 1;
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
      faults.Add(line.Number, column,
                 [&] { return "byte 0x" + Hex(first).substr(2) + " is not UTF-8; save the text as UTF-8"; });
      // A whole sequence of the wrong value (an overlong form, a surrogate)
      // is one fault; a broken one ends at its first byte.
      at += valid ? static_cast<size_t>(length) : 1;
      column++;
      continue;
    }
    size_t characterAt = at;
    at += static_cast<size_t>(length);
    if ((u == '\t' && charset == Charset::Text) || (u >= 32 && u < 127)) {
      bytes.push_back(static_cast<char>(u));
      column++;
      continue;
    }
    if (u < 32 || u == 127 || (u >= 0x80 && u < 0xA0)) {
      faults.Add(line.Number, column, [&] { return "the control character U+" + Hex(u) + " has no place in a text"; });
      column++;
      continue;
    }
    uint8_t c = inverse.Find(u);
    if (c != 0 && Allowed(c, charset)) {
      bytes.push_back(static_cast<char>(c));
      column++;
      continue;
    }
    std::string character = utf8.substr(characterAt, static_cast<size_t>(length));
    auto known = forms.find(u);
    std::string form =
        known != forms.end() ? known->second : forms.emplace(u, Plain().Form(character, charset)).first->second;
    if (replace && !form.empty()) {
      bytes += form;
    } else {
      auto what = [&] {
        std::string said = "'" + character + "' (U+" + Hex(u) + ")";
        uint8_t layout = charset == Charset::Text ? Cp437Inverse::LayoutGlyph(u) : 0;
        if (layout != 0) {
          said += " is the DOS character set's glyph for byte " + std::to_string(layout) +
                  ", which the text takes as " + LayoutName(layout);
        } else if (c != 0) {
          said += " is the DOS character set's glyph for byte " + std::to_string(c) +
                  ", which the picture programs write as a blank";
        } else {
          said += " is not in the DOS character set (code page 437)";
        }
        if (!form.empty()) said += "; --replace writes " + form;
        return said;
      };
      faults.Add(line.Number, column, what, !form.empty());
    }
    column++;
  }
  if (bytes.size() > line.Start || lines.empty()) {
    line.Length = bytes.size() - line.Start;
    lines.push_back(line);
    bytes.push_back('\n');
  }
  return decoded;
}

}  // namespace

std::vector<uint8_t> TextRecords(const std::string& utf8, const std::string& shown, const TextOptions& options,
                                 std::ostream* errors) {
  Faults faults(shown, errors);
  bool terminated = false;
  Decoded text = Decode(utf8, Charset::Text, options.Replace, faults, &terminated);
  // The wrapping stops past the reader's records; the line where the text
  // ran past them is then found line by line.
  std::vector<std::string> records = records::Wrap(text.Bytes, static_cast<size_t>(RecordCount));
  if (records.size() > static_cast<size_t>(RecordCount)) {
    size_t made = 0;
    for (const Line& line : text.Lines) {
      made += records::Wrap(text.Bytes.substr(line.Start, line.Length + 1), static_cast<size_t>(RecordCount) - made)
                  .size();
      if (made > static_cast<size_t>(RecordCount)) {
        faults.Add(line.Number, 1, [] {
          return "the text runs past the reader's " + std::to_string(RecordCount) + " lines (of up to " +
                 std::to_string(RecordText) + " characters, long lines wrapped) here";
        });
        break;
      }
    }
  }
  faults.Finish();
  std::vector<uint8_t> out;
  std::string error;
  if (!records::Build(records, &out, &error)) throw ToolError(shown, error);
  return out;
}

std::vector<uint8_t> NoteText(const std::string& utf8, const std::string& shown, const TextOptions& options,
                              std::ostream* errors) {
  Faults faults(shown, errors);
  bool terminated = false;
  Decoded text = Decode(utf8, Charset::Text, options.Replace, faults, &terminated);
  const std::vector<Line>& lines = text.Lines;
  std::vector<uint8_t> out;
  auto limit = [] {
    return "the note runs past the " + std::to_string(NoteMaxBytes) + " bytes and " + std::to_string(NoteLines) +
           " lines that every reader keeps of it";
  };
  std::string expanded;
  for (size_t i = 0; i < lines.size(); i++) {
    if (i >= static_cast<size_t>(NoteLines)) {
      faults.Add(lines[i].Number, 1, limit);
      break;
    }
    expanded.clear();
    for (size_t k = lines[i].Start; k < lines[i].Start + lines[i].Length; k++) {
      char c = text.Bytes[k];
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
      faults.Add(lines[i].Number, static_cast<int>(room) + 1, limit);
      break;
    }
    out.insert(out.end(), expanded.begin(), expanded.end());
  }
  faults.Finish();
  return out;
}

std::string Cp437FromUtf8(const std::string& utf8, const std::string& shown, Charset charset,
                          const TextOptions& options, std::ostream* errors) {
  Faults faults(shown, errors);
  bool terminated = false;
  Decoded text = Decode(utf8, charset, options.Replace, faults, &terminated);
  faults.Finish();
  // Each line has its line feed; the last keeps it only where the input did.
  if (!terminated) text.Bytes.pop_back();
  return std::move(text.Bytes);
}

std::string Utf8FromCp437(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    uint8_t byte = static_cast<uint8_t>(c);
    // Printable ASCII and the layout's own bytes stand for themselves; every
    // other byte is its glyph, which Cp437FromUtf8 takes back to it.
    if ((byte >= 32 && byte < 127) || LayoutByte(byte) || byte == 0) {
      out += c;
      continue;
    }
    uint8_t bytes[3];
    int32_t n = Cp437Utf8(byte, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
  }
  return out;
}

std::string Utf8FromMember(const std::string& bytes, bool note) {
  // Every byte as the glyph the reader shows for it; only the note's line
  // ends are line ends.
  auto glyphs = [](const uint8_t* text, size_t length, std::string* out) {
    for (size_t i = 0; i < length; i++) {
      uint8_t utf8[3];
      int32_t n = Cp437Utf8(text[i], utf8);
      out->append(reinterpret_cast<const char*>(utf8), static_cast<size_t>(n));
    }
  };
  std::string out;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!note && bytes.size() == static_cast<size_t>(RecordCount) * RecordSize) {
    RecordSource source{[](void* context, int32_t index) { return static_cast<const uint8_t*>(context) + index * RecordSize; },
                        const_cast<uint8_t*>(data)};
    int32_t used = UsedLines(source);
    for (int32_t i = 0; i < used; i++) {
      const uint8_t* text;
      int32_t length = RecordLine(data + i * RecordSize, &text);
      glyphs(text, static_cast<size_t>(length), &out);
      out += '\n';
    }
    return out;
  }
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); i++) {
    if (i < bytes.size() && data[i] != '\r' && data[i] != '\n') continue;
    glyphs(data + start, i - start, &out);
    if (i == bytes.size()) break;
    out += '\n';
    if (data[i] == '\r' && i + 1 < bytes.size() && data[i + 1] == '\n') i++;
    start = i + 1;
  }
  return out;
}

}  // namespace ferrolith

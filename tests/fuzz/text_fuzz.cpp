// libFuzzer target: ferrolith text on arbitrary bytes, as the text
// (R7.BIN) and as the author's note (TEXT.PAS), and the conversion between
// UTF-8 and code page 437 both ways.
//
// Input: the text file. Nothing may throw anything but a ToolError; the
// records made are the reader's 760 of up to 77 characters, and made again
// from their own text (as UTF-8) they come out the same; a note stays
// within what the readers keep, and neither holds a byte of the layout but
// the note's line ends;
// text taken into the code page and written back as UTF-8 is taken in again
// to the same bytes; and the input read as code page 437 bytes goes to
// UTF-8 and back unchanged wherever it holds no control character.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "issue/lib/pager.h"
#include "tools/kit.h"
#include "tools/launcherfile.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "text_fuzz: %s\n", what.c_str());
  abort();
}

// Whether `make` accepts `text`; its result in `out`.
template <typename Make, typename Out>
bool Accepts(Make make, const std::string& text, Out* out) {
  try {
    *out = make(text, "in.txt");
    return true;
  } catch (const ferrolith::ToolError& error) {
    if (error.File != "in.txt") Fail(std::string("a refusal that does not name the input: ") + error.what());
    return false;
  }
}

// The kit's conversions with their default options, and without a stream
// for the faults: the first one is thrown.
std::vector<uint8_t> Records(const std::string& text, const std::string& shown) {
  return ferrolith::TextRecords(text, shown);
}
std::vector<uint8_t> Note(const std::string& text, const std::string& shown) { return ferrolith::NoteText(text, shown); }
std::string Cp437(const std::string& text, const std::string& shown) { return ferrolith::Cp437FromUtf8(text, shown); }

// A byte the text's own layout takes, which no character of a record or a
// note's line may become (the glyphs of the other control bytes do).
bool LayoutOrNul(uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\r'; }

void RecordsOf(const std::string& text) {
  std::vector<uint8_t> records;
  if (!Accepts(Records, text, &records)) return;
  if (records.size() != static_cast<size_t>(RecordCount) * RecordSize) Fail("not the reader's 760 records");
  // The records' lines, a line feed after each; as UTF-8 in one go, since
  // the conversion takes each byte alone and keeps the line feeds.
  std::string lines;
  for (int32_t i = 0; i < RecordCount; i++) {
    const uint8_t* record = records.data() + static_cast<size_t>(i) * RecordSize;
    if (record[0] > RecordText) Fail("a record longer than the reader shows");
    for (int32_t k = 1; k <= record[0]; k++) {
      if (LayoutOrNul(record[k])) Fail("a layout byte in a record");
    }
    lines.append(reinterpret_cast<const char*>(record + 1), record[0]);
    lines += '\n';
  }
  std::vector<uint8_t> remade;
  if (!Accepts(Records, ferrolith::Utf8FromCp437(lines), &remade)) Fail("the records' own text is refused");
  if (remade != records) Fail("the records' own text makes other records");
}

void NoteOf(const std::string& text) {
  std::vector<uint8_t> note;
  if (!Accepts(Note, text, &note)) return;
  if (note.size() > static_cast<size_t>(NoteMaxBytes)) Fail("a note longer than the readers keep");
  int32_t lines = 1;
  for (size_t i = 0; i < note.size(); i++) {
    uint8_t c = note[i];
    if (c == '\r' && i + 1 < note.size() && note[i + 1] == '\n') {
      lines += i + 2 < note.size();
      i++;
    } else if (LayoutOrNul(c)) {
      Fail("a layout byte in a note's line");
    }
  }
  if (lines > NoteLines) Fail("a note of more lines than the readers keep");
}

void RoundTrips(const std::string& text) {
  std::string cp437;
  if (Accepts(Cp437, text, &cp437)) {
    std::string back;
    if (!Accepts(Cp437, ferrolith::Utf8FromCp437(cp437), &back) || back != cp437)
      Fail("code page 437 text does not come back from UTF-8");
  }
  // The input as code page 437 bytes, its control characters but tab and
  // line feed made blanks.
  std::string bytes = text;
  for (char& c : bytes) {
    uint8_t byte = static_cast<uint8_t>(c);
    if ((byte < 32 && c != '\t' && c != '\n') || byte == 127) c = ' ';
  }
  std::string back;
  if (!Accepts(Cp437, ferrolith::Utf8FromCp437(bytes), &back)) {
    Fail("the UTF-8 of printable code page 437 bytes is refused");
  }
  if (back != bytes) Fail("code page 437 bytes do not come back from their UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  RecordsOf(text);
  NoteOf(text);
  RoundTrips(text);
  return 0;
}

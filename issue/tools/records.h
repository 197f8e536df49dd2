// Making R7.BIN (its layout: issue/lib/r7bin.h) from plain text.
#ifndef ISSUE_TOOLS_RECORDS_H
#define ISSUE_TOOLS_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "issue/lib/r7bin.h"

namespace records {

constexpr int TabWidth = 8;
// A line's continuation never starts further in than this, so every wrapped
// record carries some of the text.
constexpr int MaxHangingIndent = 20;

// Splits `text` (code page 437 bytes, lines ended by LF or CR LF) into
// record lines of at most RecordText characters. A longer line is wrapped at the
// blanks between words; the blanks at a break are dropped and the
// continuation takes the line's indentation (and two more after a "- "
// list mark). A word longer than a record is cut. Tabs become blanks to the
// next multiple of TabWidth; trailing blanks go. An empty line stays one
// empty record. Stops as soon as it has made more than `limit` lines, so
// that a text far too long for R7.BIN costs no more than the records'
// worth of it.
std::vector<std::string> Wrap(const std::string& text, size_t limit = SIZE_MAX);

// The R7.BIN bytes for `lines`; false, with `error` set, when there are more
// than RecordCount lines or a line longer than RecordText.
bool Build(const std::vector<std::string>& lines, std::vector<uint8_t>* out, std::string* error);

}  // namespace records

#endif

#include "issue/tools/records.h"

namespace records {
namespace {

std::string ExpandTabs(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '\t') {
      do out += ' ';
      while (out.size() % TabWidth != 0);
    } else {
      out += c;
    }
  }
  return out;
}

// Appends the records of one line to `out`, stopping once `out` holds more
// than `limit`; `line` is left with its tabs expanded and its trailing
// blanks dropped. Each record is cut from the line where it stands, so a long
// line costs its length, not its length times its records.
void WrapLine(std::string& line, std::vector<std::string>* out, size_t limit) {
  if (line.find('\t') != std::string::npos) line = ExpandTabs(line);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  size_t indent = line.find_first_not_of(' ');
  if (indent == std::string::npos) {
    out->push_back("");
    return;
  }
  size_t hanging = indent + (line.compare(indent, 2, "- ") == 0 ? 2 : 0);
  if (hanging > MaxHangingIndent) hanging = MaxHangingIndent;

  // The record being cut: `lead` blanks, then the line from `at` on.
  size_t at = 0;
  size_t lead = 0;
  const size_t text = RecordText;
  while (lead + (line.size() - at) > text && out->size() <= limit) {
    // The last blank that leaves at most RecordText characters before it,
    // past the record's own indentation (the first record's lies in the
    // line itself).
    size_t own = lead == 0 ? indent : lead;
    size_t cut = std::string::npos;
    for (size_t i = text; i > own; i--) {
      if (i >= lead && line[at + i - lead] == ' ') {
        cut = i;
        break;
      }
    }
    size_t headEnd = at + (cut == std::string::npos ? text : cut) - lead;
    std::string head(lead, ' ');
    head.append(line, at, headEnd - at);
    while (!head.empty() && head.back() == ' ') head.pop_back();
    out->push_back(std::move(head));
    at = line.find_first_not_of(' ', headEnd);
    if (at == std::string::npos) return;
    lead = hanging;
  }
  if (out->size() <= limit) {
    std::string last(lead, ' ');
    last.append(line, at, std::string::npos);
    out->push_back(std::move(last));
  }
}

}  // namespace

std::vector<std::string> Wrap(const std::string& text, size_t limit) {
  std::vector<std::string> lines;
  std::string line;  // one buffer for every line
  size_t at = 0;
  while (at < text.size() && lines.size() <= limit) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    line.assign(text, at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    WrapLine(line, &lines, limit);
    at = end + 1;
  }
  return lines;
}

bool Build(const std::vector<std::string>& lines, std::vector<uint8_t>* out, std::string* error) {
  if (lines.size() > static_cast<size_t>(RecordCount)) {
    *error = "the text makes " + std::to_string(lines.size()) + " lines; R7.BIN holds " +
             std::to_string(RecordCount);
    return false;
  }
  out->assign(static_cast<size_t>(RecordCount) * RecordSize, 0);
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].size() > static_cast<size_t>(RecordText)) {
      *error =
          "line " + std::to_string(i + 1) + " is longer than " + std::to_string(RecordText) + " characters";
      return false;
    }
    uint8_t* record = out->data() + i * RecordSize;
    record[RecordLengthAt] = static_cast<uint8_t>(lines[i].size());
    for (size_t k = 0; k < lines[i].size(); k++) record[RecordTextAt + k] = static_cast<uint8_t>(lines[i][k]);
  }
  return true;
}

}  // namespace records

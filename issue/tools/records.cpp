#include "issue/tools/records.h"

namespace records {
namespace {

std::string ExpandTabs(const std::string& line) {
  std::string out;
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

void WrapLine(std::string line, std::vector<std::string>* out) {
  line = ExpandTabs(line);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  size_t indent = line.find_first_not_of(' ');
  if (indent == std::string::npos) {
    out->push_back("");
    return;
  }
  size_t hanging = indent + (line.compare(indent, 2, "- ") == 0 ? 2 : 0);
  if (hanging > MaxHangingIndent) hanging = MaxHangingIndent;

  std::string rest = line;
  size_t lead = indent;  // blanks at the front of `rest` that belong to it
  while (rest.size() > static_cast<size_t>(RecordText)) {
    // The last blank that leaves at most Text characters before it, past
    // the record's own indentation.
    size_t cut = std::string::npos;
    for (size_t i = RecordText; i > lead; i--) {
      if (rest[i] == ' ') {
        cut = i;
        break;
      }
    }
    std::string head;
    std::string tail;
    if (cut == std::string::npos) {
      head = rest.substr(0, RecordText);
      tail = rest.substr(RecordText);
    } else {
      head = rest.substr(0, cut);
      tail = rest.substr(cut);
    }
    while (!head.empty() && head.back() == ' ') head.pop_back();
    size_t start = tail.find_first_not_of(' ');
    tail = start == std::string::npos ? "" : tail.substr(start);
    out->push_back(head);
    if (tail.empty()) return;
    rest = std::string(hanging, ' ') + tail;
    lead = hanging;
  }
  out->push_back(rest);
}

}  // namespace

std::vector<std::string> Wrap(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    WrapLine(line, &lines);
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

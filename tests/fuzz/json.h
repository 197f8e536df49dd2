// A recogniser for JSON documents, for the fuzz targets that check the
// tool's JSON output. Its code is left out of the coverage the fuzzer
// steers by, so the search goes to the tool.
#ifndef TESTS_FUZZ_JSON_H
#define TESTS_FUZZ_JSON_H

#include <ctype.h>

#include <cstring>
#include <string>

#define NO_COVERAGE __attribute__((no_sanitize("coverage")))

// A recogniser for JSON values (RFC 8259); true when `text` holds exactly
// one value and white space around it.
class Json {
 public:
  explicit Json(const std::string& text) : Text(text) {}
  NO_COVERAGE bool Document() {
    Space();
    if (!Value()) return false;
    Space();
    return At == Text.size();
  }

 private:
  NO_COVERAGE bool Value() {
    if (At >= Text.size() || ++Depth > 64) return false;
    bool ok;
    char c = Text[At];
    if (c == '{') {
      ok = Members('}', true);
    } else if (c == '[') {
      ok = Members(']', false);
    } else if (c == '"') {
      ok = String();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      ok = Number();
    } else {
      ok = Word("true") || Word("false") || Word("null");
    }
    Depth--;
    return ok;
  }
  NO_COVERAGE bool Members(char close, bool named) {
    At++;
    Space();
    if (At < Text.size() && Text[At] == close) return ++At, true;
    for (;;) {
      if (named) {
        if (!String()) return false;
        Space();
        if (At >= Text.size() || Text[At++] != ':') return false;
        Space();
      }
      if (!Value()) return false;
      Space();
      if (At >= Text.size()) return false;
      char c = Text[At++];
      if (c == close) return true;
      if (c != ',') return false;
      Space();
    }
  }
  NO_COVERAGE bool String() {
    if (At >= Text.size() || Text[At] != '"') return false;
    for (At++; At < Text.size(); At++) {
      unsigned char c = static_cast<unsigned char>(Text[At]);
      if (c == '"') return ++At, true;
      if (c < 32) return false;
      if (c == '\\') {
        if (++At >= Text.size()) return false;
        char e = Text[At];
        if (e == 'u') {
          for (int i = 0; i < 4; i++) {
            if (++At >= Text.size() || !isxdigit(static_cast<unsigned char>(Text[At]))) return false;
          }
        } else if (std::strchr("\"\\/bfnrt", e) == nullptr || e == 0) {
          return false;
        }
      }
    }
    return false;
  }
  NO_COVERAGE bool Number() {
    size_t start = At;
    if (Text[At] == '-') At++;
    size_t digits = At;
    while (At < Text.size() && isdigit(static_cast<unsigned char>(Text[At]))) At++;
    if (At == digits || (Text[digits] == '0' && At - digits > 1)) return false;
    return At > start;
  }
  NO_COVERAGE bool Word(const char* word) {
    size_t length = std::strlen(word);
    if (Text.compare(At, length, word) != 0) return false;
    At += length;
    return true;
  }
  NO_COVERAGE void Space() {
    while (At < Text.size() && (Text[At] == ' ' || Text[At] == '\t' || Text[At] == '\r' || Text[At] == '\n'))
      At++;
  }

  const std::string& Text;
  size_t At = 0;
  int Depth = 0;
};

#endif

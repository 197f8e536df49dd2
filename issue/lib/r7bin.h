// R7.BIN, the issue's text as the reader takes it and r7build writes it:
// RecordCount records of RecordSize bytes, one line of the text each.
//
//   OFFSET  SIZE  FIELD
//        0     1  length: the characters used, 0 to RecordText
//        1    77  the characters (code page 437), then zero bytes
//
// Records after the text are empty; the text ends with its last record that
// is not. Its first line that holds more than blanks is the issue's title.
#ifndef ISSUE_LIB_R7BIN_H
#define ISSUE_LIB_R7BIN_H

#include <stdint.h>

enum : int32_t {
  RecordCount = 760,
  RecordSize = 78,
  RecordLengthAt = 0,
  RecordTextAt = 1,
  RecordText = 77,
};

// The characters of `record` (RecordSize bytes) and their count; a damaged
// length byte counts no more than the record holds.
inline int32_t RecordLine(const uint8_t* record, const uint8_t** text) {
  *text = record + RecordTextAt;
  int32_t length = record[RecordLengthAt];
  return length > RecordText ? int32_t{RecordText} : length;
}

#endif

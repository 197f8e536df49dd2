// r7build: makes the text file for the reader.
//
//   r7build TEXT OUT
//
// TEXT is plain text (code page 437, lines ended by LF or CR LF); OUT
// receives the 760 records of R7.BIN, long lines wrapped between words.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "issue/tools/files.h"
#include "issue/tools/records.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: r7build TEXT OUT\n");
    return 2;
  }
  std::string text;
  std::string error;
  if (!files::Read(argv[1], &text, &error)) return files::Fail(argv[1], error);
  std::vector<uint8_t> out;
  if (!records::Build(records::Wrap(text), &out, &error)) return files::Fail(argv[1], error);
  if (!files::Write(argv[2], std::string(out.begin(), out.end()), &error)) return files::Fail(argv[2], error);
  return 0;
}

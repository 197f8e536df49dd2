// Writes the seed corpora of the sample issue's fuzz targets into
// FOLDER/picture (the two pictures as they are) and FOLDER/reader
// (its R7.BIN and note, laid out as reader_fuzz reads them, with steps that
// page, open the note and change the screen's size).
//
//   issue_seeds FOLDER R7.BIN TEXT.PAS CHICK.LBM L3.LBM
#include <stdio.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    perror(path);
    std::exit(1);
  }
  return bytes;
}

void Write(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    perror(path.c_str());
    std::exit(1);
  }
}

// A reader seed: the screen's size, the note, `steps`, then the records.
Bytes ReaderSeed(uint8_t columns, uint8_t rows, const Bytes& note, const Bytes& steps, const Bytes& records) {
  Bytes seed = {static_cast<uint8_t>(columns - 1), static_cast<uint8_t>(rows - 3),
                static_cast<uint8_t>(note.size()), static_cast<uint8_t>(note.size() >> 8)};
  seed.insert(seed.end(), note.begin(), note.end());
  seed.push_back(static_cast<uint8_t>(steps.size()));
  seed.insert(seed.end(), steps.begin(), steps.end());
  seed.insert(seed.end(), records.begin(), records.end());
  return seed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: issue_seeds FOLDER R7.BIN TEXT.PAS CHICK.LBM L3.LBM\n");
    return 2;
  }
  std::string folder = argv[1];
  Bytes records = Read(argv[2]);
  Bytes note = Read(argv[3]);
  Write(folder + "/picture/chick", Read(argv[4]));
  Write(folder + "/picture/l3", Read(argv[5]));
  // Keys by number (2 Down, 4 Page Down, 5 Home, 6 End, 7 Esc or q, 8 the
  // note); 10 and the two bytes after it: a new size.
  Write(folder + "/reader/show", ReaderSeed(80, 25, note, {4, 4, 4, 2, 2, 10, 39, 12, 8, 4, 7, 10, 119, 37, 6, 5}, records));
  Write(folder + "/reader/narrow", ReaderSeed(40, 15, note, {6, 8, 6, 10, 19, 3, 7, 2}, records));
  Write(folder + "/reader/empty", ReaderSeed(80, 25, {}, {4, 8, 4}, {}));
  return 0;
}

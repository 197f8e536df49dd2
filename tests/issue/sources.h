// What the issue's programs show, as the build made it: the reader's text
// and the pictures' pixels, for the tests that compare a screen with them.
#ifndef TESTS_ISSUE_SOURCES_H
#define TESTS_ISSUE_SOURCES_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "issue/lib/r7bin.h"
#include "issue/tools/files.h"
#include "issue/tools/pictures.h"

namespace sources {

// The lines of the R7.BIN in `folder`, each without its trailing blanks.
inline std::vector<std::string> IssueLines(const std::string& folder) {
  std::string bytes, error;
  EXPECT_TRUE(files::Read(folder + "/R7.BIN", &bytes, &error)) << error;
  std::vector<std::string> lines;
  for (size_t i = 0; i + RecordSize <= bytes.size(); i += RecordSize) {
    lines.push_back(bytes.substr(i + RecordTextAt, static_cast<unsigned char>(bytes[i + RecordLengthAt])));
    while (!lines.back().empty() && lines.back().back() == ' ') lines.back().pop_back();
  }
  return lines;
}

// The picture `name` (a PPM file such as chick.ppm) in `folder`.
inline pictures::Image Picture(const std::string& folder, const std::string& name) {
  std::string bytes, error;
  pictures::Image image;
  EXPECT_TRUE(files::Read(folder + "/" + name, &bytes, &error)) << error;
  EXPECT_TRUE(pictures::ParsePpm(bytes, &image, &error)) << error;
  return image;
}

// A colour as red << 16 | green << 8 | blue, and the plain distance of two.
inline int Rgb(const pictures::Rgb& p) { return (p.Red << 16) | (p.Green << 8) | p.Blue; }
inline double Distance(int a, int b) {
  double dr = ((a >> 16) & 255) - ((b >> 16) & 255);
  double dg = ((a >> 8) & 255) - ((b >> 8) & 255);
  double db = (a & 255) - (b & 255);
  return std::sqrt(dr * dr + dg * dg + db * db);
}

}  // namespace sources

#endif

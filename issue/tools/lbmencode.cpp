// lbmencode: turns a picture into the picture format.
//
//   lbmencode IN.ppm OUT.lbm
//
// IN is a 320 x 200 binary PPM of at most 256 colours; OUT receives it as an
// IFF FORM PBM file, ByteRun1-compressed, colours numbered in the order they
// first appear.
#include <cstdio>
#include <string>

#include "issue/tools/files.h"
#include "issue/tools/pictures.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lbmencode IN.ppm OUT.lbm\n");
    return 2;
  }
  std::string bytes;
  std::string error;
  if (!files::Read(argv[1], &bytes, &error)) return files::Fail(argv[1], error);
  pictures::Image image;
  if (!pictures::ParsePpm(bytes, &image, &error)) return files::Fail(argv[1], error);
  if (image.Width != 320 || image.Height != 200) {
    return files::Fail(argv[1], "the picture is " + std::to_string(image.Width) + " x " +
                                    std::to_string(image.Height) + ", not 320 x 200");
  }
  pictures::Indexed indexed;
  if (!pictures::Index(image, &indexed, &error)) return files::Fail(argv[1], error);
  if (!files::Write(argv[2], pictures::EncodePbm(indexed), &error)) return files::Fail(argv[2], error);
  return 0;
}

// libFuzzer target: ferrolith picture on arbitrary bytes, PNG to the
// picture file and back.
//
// Input: the PNG file. Nothing may throw anything but a ToolError (and,
// under the run's allocation limit, nothing may allocate for what a chunk
// only declares); a picture file made is one the picture programs' own
// decoder reads whole; and that picture written as PNG again makes the same
// picture file.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "issue/lib/ilbm.h"
#include "tools/kit.h"
#include "tools/launcherfile.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "png_fuzz: %s\n", what.c_str());
  abort();
}

void CountRow(void* context, int32_t y, const uint8_t*) {
  int32_t* rows = static_cast<int32_t*>(context);
  if (y != *rows) Fail("a row out of order");
  (*rows)++;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string png(reinterpret_cast<const char*>(data), size);
  std::string lbm;
  try {
    lbm = ferrolith::PictureFromPng(png, "in.png");
  } catch (const ferrolith::ToolError& error) {
    // The input, or a part of it ("in.png (its Description text)").
    if (error.File.rfind("in.png", 0) != 0) Fail(std::string("a refusal that does not name the input: ") + error.what());
    return 0;
  }
  uint8_t palette[PaletteSize];
  uint8_t words[4096];
  IlbmAnnotation annotation{words, sizeof words, 0};
  IlbmMemory memory{reinterpret_cast<const uint8_t*>(lbm.data()), static_cast<int32_t>(lbm.size()), 0};
  int32_t rows = 0;
  if (DecodePicture(IlbmInput{ReadIlbmMemory, &memory}, IlbmOutput{CountRow, &rows}, palette, &annotation) != IlbmOk ||
      rows != PictureHeight) {
    Fail("the programs cannot read the picture file made");
  }
  std::string again;
  try {
    again = ferrolith::PictureFromPng(
        ferrolith::PngFromPicture(reinterpret_cast<const uint8_t*>(lbm.data()), lbm.size(), "OUT.LBM"), "again.png");
  } catch (const ferrolith::ToolError& error) {
    Fail(std::string("the picture made, as PNG, is refused: ") + error.what());
  }
  if (again != lbm) Fail("the picture made, as PNG and back, is another picture");
  return 0;
}

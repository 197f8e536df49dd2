// The launcher images ferrolith carries against their records: each image's
// own mark says the base and target number its record declares, and its
// first bytes are the kind of executable, for the machine, that the record
// says pack checks programs against.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "memberstore/imagemark.h"
#include "tools/images.h"

namespace {

using ferrolith::EmbeddedImages;
using ferrolith::ExecutableKind;
using ferrolith::LauncherImage;

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The machine field of an ELF or PE image, or -1 when the bytes are not of
// that kind.
int MachineOf(const LauncherImage& image) {
  const uint8_t* b = image.Bytes;
  switch (image.Kind) {
    case ExecutableKind::Elf:
      if (image.Size < 20 || b[0] != 0x7f || b[1] != 'E' || b[2] != 'L' || b[3] != 'F' || b[5] != 1) return -1;
      return Le16(b + 18);
    case ExecutableKind::Pe: {
      if (image.Size < 0x40 || b[0] != 'M' || b[1] != 'Z') return -1;
      size_t pe = Le16(b + 0x3c) | static_cast<size_t>(Le16(b + 0x3e)) << 16;
      if (pe + 6 > image.Size || std::string(reinterpret_cast<const char*>(b + pe), 4) != std::string("PE\0\0", 4))
        return -1;
      return Le16(b + pe + 4);
    }
    case ExecutableKind::Mz: return image.Size >= 2 && b[0] == 'M' && b[1] == 'Z' ? 0 : -1;
    case ExecutableKind::Other: break;
  }
  return 0;
}

TEST(CarriedImages, EachCarriesItsOwnMarkAndIsWhatItsRowDeclares) {
  ASSERT_FALSE(EmbeddedImages().empty());
  std::map<std::string, int> numberOfRow;
  std::map<int, std::string> rowOfNumber;
  for (const LauncherImage& image : EmbeddedImages()) {
    SCOPED_TRACE(image.Target);
    ImageMark mark = FindImageMark(image.Bytes, image.Size);
    ASSERT_TRUE(mark.Found);
    EXPECT_EQ(mark.Base, image.Base);
    EXPECT_EQ(mark.Target, image.Number);
    EXPECT_LT(mark.Position + ImageMarkSize, static_cast<int64_t>(image.Size) + 1);
    // One mark: a second would leave the tool to choose.
    ImageMark after = FindImageMark(image.Bytes + mark.Position + 1, image.Size - mark.Position - 1);
    EXPECT_FALSE(after.Found && after.Position + mark.Position + 1 < image.Base);

    int machine = MachineOf(image);
    EXPECT_NE(machine, -1) << "not the kind of executable its row declares";
    if (image.Machine != 0) {
      EXPECT_EQ(machine, image.Machine);
    }

    // A row's number is its own: images of one row share it, no two rows do.
    auto row = numberOfRow.emplace(image.Row, image.Number).first;
    EXPECT_EQ(row->second, image.Number) << image.Row;
    auto number = rowOfNumber.emplace(image.Number, image.Row).first;
    EXPECT_EQ(number->second, image.Row) << static_cast<int>(image.Number);
  }
}

}  // namespace

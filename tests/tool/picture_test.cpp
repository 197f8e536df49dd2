// ferrolith picture run as a program on PNG files made here: the words in
// every kind of PNG text chunk and its encoding reach the picture file as
// code page 437, without the line ends after their last line, read back by
// the programs' own decoder; a pixel that is
// only partly opaque is refused like a transparent one; and a chunk that
// declares more bytes than the file holds is refused.
#include <png.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "issue/lib/ilbm.h"
#include "tests/tool/support.h"

namespace {

// Writes a 320 x 200 RGBA PNG of one colour (0xRRGGBBAA), but `odd` at its
// top left pixel, carrying `texts`.
void WritePicture(const std::string& path, uint32_t colour, uint32_t odd, std::vector<png_text> texts = {}) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, 320, 200, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!texts.empty()) png_set_text(png, info, texts.data(), static_cast<int>(texts.size()));
  png_write_info(png, info);
  std::vector<uint8_t> row(320 * 4);
  for (int y = 0; y < 200; y++) {
    for (int x = 0; x < 320; x++) {
      uint32_t c = x == 0 && y == 0 ? odd : colour;
      for (int k = 0; k < 4; k++) row[static_cast<size_t>(x * 4 + k)] = static_cast<uint8_t>(c >> (24 - 8 * k));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

png_text Text(int compression, const char* key, const std::string& words) {
  png_text text{};
  text.compression = compression;
  text.key = const_cast<char*>(key);
  text.text = const_cast<char*>(words.c_str());
  text.text_length = words.size();
  text.itxt_length = words.size();
  return text;
}

// The annotation of a picture file, as the picture programs read it.
std::string Words(const Bytes& lbm) {
  struct Sink {
    static void Row(void*, int32_t, const uint8_t*) {}
  };
  uint8_t palette[PaletteSize];
  uint8_t words[2048];
  IlbmAnnotation annotation{words, sizeof words, 0};
  IlbmMemory memory{lbm.data(), static_cast<int32_t>(lbm.size()), 0};
  EXPECT_EQ(DecodePicture(IlbmInput{ReadIlbmMemory, &memory}, IlbmOutput{Sink::Row, nullptr}, palette, &annotation),
            IlbmOk);
  return std::string(reinterpret_cast<const char*>(words), static_cast<size_t>(annotation.Size));
}

TEST(Picture, TakesTheWordsOfEveryTextChunkKind) {
  // "Café, ½ à ß" in each chunk: tEXt and zTXt hold Latin-1, iTXt UTF-8.
  const std::string latin1 = "Caf\xE9, \xBD \xE0 \xDF";
  const std::string utf8 = "Caf\xC3\xA9, \xC2\xBD \xC3\xA0 \xC3\x9F";
  const std::string cp437 = "Caf\x82, \xAB \x85 \xE1";
  struct Case {
    const char* Kind;
    int Compression;
    const std::string& Words;
  };
  const Case cases[] = {
      {"tEXt", PNG_TEXT_COMPRESSION_NONE, latin1},
      {"zTXt", PNG_TEXT_COMPRESSION_zTXt, latin1},
      {"iTXt", PNG_ITXT_COMPRESSION_NONE, utf8},
      {"compressed iTXt", PNG_ITXT_COMPRESSION_zTXt, utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    TempDir dir;
    // Another keyword's text is not the words, before or after them; the
    // line ends after the last line are no further line.
    WritePicture(dir / "in.png", 0x204060FF, 0x204060FF,
                 {Text(c.Compression, "Title", "not these"), Text(c.Compression, "Description", c.Words + "\nline 2\r\n\n"),
                  Text(c.Compression, "Comment", "nor these")});
    RunResult run = RunTool({"picture", dir / "in.png", "-o", dir / "OUT.LBM"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(Words(ReadFile(dir / "OUT.LBM")), cp437 + "\nline 2");
  }
}

TEST(Picture, RefusesEveryPixelThatIsNotWhollyOpaque) {
  struct Case {
    uint32_t Pixel;
    bool Refused;
  };
  // Fully transparent, half, almost opaque, opaque.
  const Case cases[] = {{0x11223300, true}, {0x11223380, true}, {0x112233FE, true}, {0x112233FF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Pixel);
    TempDir dir;
    WritePicture(dir / "in.png", 0x000000FF, c.Pixel);
    RunResult run = RunTool({"picture", dir / "in.png", "-o", dir / "OUT.LBM"});
    EXPECT_EQ(run.Status, c.Refused ? 1 : 0);
    EXPECT_EQ(run.Err.rfind("ferrolith: " + dir / "in.png" + ": the picture is 320 x 200 with transparent pixels;", 0) == 0,
              c.Refused)
        << run.Err;
    EXPECT_EQ(FolderEntries(dir.Path()).count("OUT.LBM"), c.Refused ? 0u : 1u);
  }
}

// A chunk header whose length runs past the file, as in a PNG of 153 bytes
// whose tEXt after the image data says 0x7FFFFFFF: refused as a file that
// ends early. (That libpng is not let allocate the length first is the
// picture fuzz target's to see, under its allocation limit.)
TEST(Picture, RefusesAChunkLongerThanTheFile) {
  auto chunk = [](const std::string& type, const std::string& data) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(data.size() >> shift);
    std::string body = type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    out += body;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(crc >> shift);
    return out;
  };
  // 320 x 200, one bit of grey a pixel, every row black.
  std::string rows(200 * 41, '\0');
  std::vector<Bytef> packed(compressBound(static_cast<uLong>(rows.size())));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  ASSERT_EQ(compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                      static_cast<uLong>(rows.size()), 9),
            Z_OK);
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) +
                    chunk("IHDR", std::string("\0\0\x01\x40\0\0\0\xC8\x01\0\0\0\0", 13)) +
                    chunk("IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize)) +
                    "\x7F\xFF\xFF\xFF" "tEXtDescription";
  png += std::string(153 - png.size(), 'x');
  ASSERT_EQ(png.size(), 153u);
  // After the image data, and before it.
  for (const std::string& file : {png, png.substr(0, 33) + png.substr(png.find("\x7F\xFF\xFF\xFFtEXt"))}) {
    TempDir dir;
    WriteFile(dir / "in.png", file);
    RunResult run = RunTool({"picture", dir / "in.png", "-o", dir / "OUT.LBM"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Err, "ferrolith: " + dir / "in.png" + ": not a PNG file that libpng reads: the file ends early\n");
    EXPECT_EQ(DirectoryNames(dir.Path()), std::vector<std::string>{"in.png"});
  }
}

}  // namespace

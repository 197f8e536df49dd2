// The issue's pictures: the host encoder against the programs' decoder, the
// decoder against damaged files, an annotation's lines, where a picture
// stands on a terminal, and netpbm's ilbmtoppm against our files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "issue/lib/ilbm.h"
#include "issue/tools/files.h"
#include "issue/tools/pictures.h"

namespace {

using pictures::Indexed;
using pictures::Rgb;

// One row of pixel bytes and the exact bytes the encoder must pack it into. The expected side is
// compared byte for byte, so another packing that decodes to the same row would still fail.
struct ByteRunCase {
  const char* name;
  std::vector<uint8_t> row;
  std::vector<uint8_t> packed;
};

// GoogleTest finds this by the argument's type, so it has to stand in the same namespace as the
// struct. It makes a failure show the case's name instead of a dump of its bytes.
void PrintTo(const ByteRunCase& c, std::ostream* os) { *os << c.name; }

class ByteRunTest : public ::testing::TestWithParam<ByteRunCase> {};

TEST_P(ByteRunTest, Packs) {
  const ByteRunCase& c = GetParam();
  // The packer takes a pointer and an int length, and its string result is turned into bytes so
  // that values such as 255 compare unsigned.
  std::string packed = pictures::ByteRun1(c.row.data(), static_cast<int>(c.row.size()));
  EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.end()), c.packed);
}

// The round brackets matter: with braces the vector would hold the two values n and v instead of n
// copies of v.
std::vector<uint8_t> Times(int n, uint8_t v) { return std::vector<uint8_t>(static_cast<size_t>(n), v); }
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Neighbours always differ, so the row offers no run to pack and must come out as literals.
std::vector<uint8_t> Counting(int n) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; i++) v.push_back(static_cast<uint8_t>(i));
  return v;
}

// A control byte c up to 127 is followed by c + 1 literal bytes, and one from 129 up repeats the
// next byte 257 - c times. So 255 gives 2 and 254 gives 3. A piece covers at most 128 bytes: 320
// equal bytes become 128 + 128 + 64, written 129, 129, 193, and 130 differing bytes become a
// literal of 128 (control 127) and one of 2 (control 1).
INSTANTIATE_TEST_SUITE_P(Cases, ByteRunTest,
                         ::testing::Values(ByteRunCase{"OneByte", {7}, {0, 7}},
                                           ByteRunCase{"Pair", {7, 7}, {255, 7}},
                                           ByteRunCase{"Literal", {1, 2, 3}, {2, 1, 2, 3}},
                                           ByteRunCase{"LiteralThenRun", {1, 2, 5, 5, 5}, {1, 1, 2, 254, 5}},
                                           ByteRunCase{"RunsOf128", Times(320, 9), {129, 9, 129, 9, 193, 9}},
                                           ByteRunCase{"LiteralsOf128", Counting(130),
                                                       Join(Join({127}, Counting(128)), {1, 128, 129})}),
                         [](const ::testing::TestParamInfo<ByteRunCase>& test) { return test.param.name; });

// A picture with every colour, long runs, short runs and single pixels.
Indexed TestPicture() {
  Indexed p;
  p.Width = PictureWidth;
  p.Height = PictureHeight;
  for (int i = 0; i < 256; i++) {
    // Red equals the index, so no two of the 256 colours are alike and a wrong index can't hide
    // behind an equal colour. Blue wraps at 256: colour 40 gets 280 - 256 = 24.
    p.Palette.push_back(
        Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
  }
  for (int y = 0; y < PictureHeight; y++) {
    for (int x = 0; x < PictureWidth; x++) {
      // Four bands by row. The first 50 rows are a single colour each, which makes runs of the
      // whole width. In the second, neighbours differ by 31, so nothing repeats. In the third, x /
      // 3 gives runs of three. In the last, neighbours differ by the odd number 2x + 1, so again
      // no two are equal.
      int v = y < 50    ? y
              : y < 100 ? (x * 31 + y * 17) % 256
              : y < 150 ? (x / 3 + y) % 256
                        : (x * x + y) % 256;
      p.Pixels.push_back(static_cast<uint8_t>(v));
    }
  }
  return p;
}

// A file held in memory, handed to the decoder as its reader. The position moves on with each
// read, so one of these serves one decoding.
struct Memory {
  std::string bytes;
  size_t at = 0;
  static int32_t Read(void* context, uint8_t* out, int32_t count) {
    Memory* m = static_cast<Memory*>(context);
    // The count is held to what is left, so the position can't pass the end and this subtraction
    // can't wrap. At the end it gives 0, which is how the decoder learns that the file is over.
    size_t n = std::min(static_cast<size_t>(count), m->bytes.size() - m->at);
    // A short piece now and then, as a file read may give.
    if (n > 3 && m->at % 2) n = 3;
    std::copy(m->bytes.begin() + static_cast<long>(m->at), m->bytes.begin() + static_cast<long>(m->at + n),
              out);
    // Moving on by the piece given, not the one asked for, is what lets the decoder ask for the
    // rest. At position 1 a request for 10 gets 3, and the next starts at 4.
    m->at += n;
    return static_cast<int32_t>(n);
  }
};

// What one decoding leaves behind. The pixels start as 0xAA so that a row never delivered stands
// out, and the palette is not set here, so what the tests read from it has to come from the
// decoder.
struct Decoded {
  IlbmResult result;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(PictureWidth * PictureHeight, 0xAA);
  std::vector<int> rows;
  uint8_t palette[PaletteSize];
};

// The decoder's row callback. It copies the row into place and notes its number, so a test can see
// a row that is missing, repeated or out of order. The row number is used unchecked and must lie
// within the picture.
void Store(void* context, int32_t y, const uint8_t* row) {
  Decoded* d = static_cast<Decoded*>(context);
  d->rows.push_back(y);
  std::copy(row, row + PictureWidth, d->pixels.begin() + y * PictureWidth);
}

// Decodes without asking for an annotation. The callbacks get pointers to the two locals here,
// which is enough because they are used only while DecodePicture runs.
Decoded Decode(const std::string& file) {
  Memory memory{file};
  Decoded d;
  d.result = DecodePicture(IlbmInput{Memory::Read, &memory}, IlbmOutput{Store, &d}, d.palette, nullptr);
  return d;
}

TEST(PicturesTest, EncoderAndDecoderRoundTrip) {
  Indexed picture = TestPicture();
  Decoded d = Decode(pictures::EncodePbm(picture));
  ASSERT_EQ(d.result, IlbmOk);
  EXPECT_EQ(d.pixels, picture.Pixels);
  // An ASSERT, since the loop below indexes the list by row number.
  ASSERT_EQ(d.rows.size(), 200u);
  for (int y = 0; y < 200; y++) EXPECT_EQ(d.rows[y], y);
  for (int i = 0; i < 256; i++) {
    // The decoder's palette is flat, three bytes to a colour: colour 10 is at 30, 31 and 32.
    EXPECT_EQ(d.palette[3 * i], picture.Palette[i].Red) << "colour " << i;
    EXPECT_EQ(d.palette[3 * i + 1], picture.Palette[i].Green) << "colour " << i;
    EXPECT_EQ(d.palette[3 * i + 2], picture.Palette[i].Blue) << "colour " << i;
  }
}

// The annotation goes from the drawing's PPM comments through the encoder
// to the programs' decoder; what a terminal must not get is made blanks,
// and a long one is cut to the room it is given.
struct AnnotationCase {
  const char* name;
  std::string annotation;
  // The room offered to the decoder, in bytes.
  int capacity;
  std::string decoded;
};

void PrintTo(const AnnotationCase& c, std::ostream* os) { *os << c.name; }

class AnnotationTest : public ::testing::TestWithParam<AnnotationCase> {};

// Checks two stages apart: the PPM text must bring the annotation back unchanged, control
// characters included, and only the decoder may blank or cut it.
TEST_P(AnnotationTest, Arrives) {
  const AnnotationCase& c = GetParam();
  pictures::Image image;
  image.Width = PictureWidth;
  image.Height = PictureHeight;
  // One colour throughout, so indexing gives it number 0, which the last check looks for in the
  // decoded picture.
  image.Pixels.assign(PictureWidth * PictureHeight, Rgb{1, 2, 3});
  image.Annotation = c.annotation;
  pictures::Image parsed;
  std::string error;
  ASSERT_TRUE(pictures::ParsePpm(pictures::FormatPpm(image), &parsed, &error)) << error;
  EXPECT_EQ(parsed.Annotation, c.annotation);
  EXPECT_TRUE(parsed.Pixels == image.Pixels);
  Indexed indexed;
  ASSERT_TRUE(pictures::Index(parsed, &indexed, &error)) << error;

  Memory memory{pictures::EncodePbm(indexed)};
  Decoded d;
  // One byte more than the decoder is told of, filled with 0xEE to catch a write past the room.
  std::vector<uint8_t> bytes(static_cast<size_t>(c.capacity) + 1, 0xEE);
  // The size starts at -1, so the decoder has to set it even for a picture with no annotation,
  // where 0 is expected.
  IlbmAnnotation annotation = {bytes.data(), c.capacity, -1};
  d.result = DecodePicture(IlbmInput{Memory::Read, &memory}, IlbmOutput{Store, &d}, d.palette, &annotation);
  ASSERT_EQ(d.result, IlbmOk);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + annotation.Size), c.decoded);
  EXPECT_EQ(bytes[static_cast<size_t>(c.capacity)], 0xEE) << "nothing past the room given";
  EXPECT_EQ(d.pixels[0], 0);
}

// Each control character becomes one blank, so the length stays: the escape byte goes but the
// "[2J" after it remains as plain text, and the last two bytes give two blanks. Line feeds are
// kept. "odd" has three bytes, so its chunk is padded to an even length, and the padding must not
// show up in the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnnotationTest,
    ::testing::Values(AnnotationCase{"None", "", 64, ""},
                      AnnotationCase{"Lines", "what it shows\nits words\nmore words", 64,
                                     "what it shows\nits words\nmore words"},
                      AnnotationCase{"OddLength", "odd", 64, "odd"},
                      AnnotationCase{"ControlsAreBlanks", "a\x1b[2Jb\x07\x7f", 64, "a [2Jb  "},
                      AnnotationCase{"CutToTheRoom", "0123456789", 4, "0123"}),
    [](const ::testing::TestParamInfo<AnnotationCase>& test) { return test.param.name; });

TEST(PicturesTest, TheShowsPicturesSayWhatTheyShow) {
  for (const char* name : {"CHICK", "L3"}) {
    std::string bytes, error;
    ASSERT_TRUE(files::Read(std::string(SHOW_MEMBERS_DIR) + "/" + name + ".LBM", &bytes, &error)) << error;
    Memory memory{bytes};
    Decoded d;
    uint8_t text[256];
    IlbmAnnotation annotation = {text, sizeof text, 0};
    ASSERT_EQ(DecodePicture(IlbmInput{Memory::Read, &memory}, IlbmOutput{Store, &d}, d.palette, &annotation),
              IlbmOk);
    std::string words(text, text + annotation.Size);
    // One side is made a std::string so that the names are compared by their letters and not by
    // their addresses.
    EXPECT_EQ(words, name == std::string("CHICK")
                         ? "a chick in a field at sunrise\ntolvreen\nthe sample issue"
                         : "the same field at night, the chick asleep\nthe end\nsee you in the next issue");
  }
}

TEST(PicturesTest, IndexNumbersColoursInOrderAndRefusesTooMany) {
  pictures::Image image;
  image.Width = 257;
  image.Height = 1;
  // Pixels 0 to 255 differ in red, and pixel 256 is (0, 1, 0), which makes 257 different colours,
  // one too many.
  for (int i = 0; i < 257; i++)
    image.Pixels.push_back(Rgb{static_cast<uint8_t>(i % 256), static_cast<uint8_t>(i / 256), 0});
  Indexed indexed;
  std::string error;
  EXPECT_FALSE(pictures::Index(image, &indexed, &error));
  EXPECT_EQ(error, "more than 256 colours");
  // Now the last pixel repeats pixel 5, leaving exactly 256 colours, the most that is accepted.
  image.Pixels.back() = image.Pixels[5];
  ASSERT_TRUE(pictures::Index(image, &indexed, &error));
  EXPECT_EQ(indexed.Palette.size(), 256u);
  // Colours are numbered as they first appear, so pixel 5 gets 5, and pixel 256 finds the same
  // colour again and shares its number.
  EXPECT_EQ(indexed.Pixels[5], 5);
  EXPECT_EQ(indexed.Pixels[256], 5);
}

// Builds a FORM from the chunks given, for the decoder's fault cases.
std::string Chunk(const std::string& id, const std::string& data) {
  std::string out = id;
  uint32_t n = static_cast<uint32_t>(data.size());
  // The length is written high byte first and counts the data alone, not the id, the length field
  // or the padding. For "odd" it is 0, 0, 0, 3.
  out += {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
          static_cast<char>(n)};
  out += data;
  // Chunks start at even offsets, so odd data is followed by one zero byte that the length leaves
  // out.
  if (n % 2) out.push_back(0);
  return out;
}

std::string Bmhd(int width, int height, int planes, int compression) {
  // The header's 20 bytes start as zeros and only the fields under test are filled in. Width and
  // height are big-endian: 320 is stored as 1, 64.
  std::string h(20, '\0');
  h[0] = static_cast<char>(width >> 8);
  h[1] = static_cast<char>(width);
  h[2] = static_cast<char>(height >> 8);
  h[3] = static_cast<char>(height);
  h[8] = static_cast<char>(planes);
  h[10] = static_cast<char>(compression);
  return Chunk("BMHD", h);
}

// Every row as one run of 320 bytes of colour 1, each after `before`.
std::string RunBody(int rows, const std::string& before = "") {
  std::string body;
  // 0x81 repeats the next byte 128 times and 0xC1 repeats it 64 times, so six bytes make 128 + 128
  // + 64 = 320 pixels.
  for (int i = 0; i < rows; i++) body += before + std::string("\x81\x01\x81\x01\xC1\x01", 6);
  return Chunk("BODY", body);
}

struct FaultCase {
  const char* name;
  std::string file;
  IlbmResult result;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class DecoderFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DecoderFaultTest, Reports) { EXPECT_EQ(Decode(GetParam().file).result, GetParam().result); }

// The type's four letters are part of the FORM's data, so its length counts them along with the
// chunks.
std::string Form(const std::string& type, const std::string& chunks) { return Chunk("FORM", type + chunks); }

// `file` with its FORM's length field set to `length`.
std::string FormLength(std::string file, uint32_t length) {
  // The length field follows the four letters of "FORM", at offsets 4 to 7, high byte first. The
  // file is taken by value, so the caller's copy keeps its true length.
  for (int i = 0; i < 4; i++) file[4 + i] = static_cast<char>(length >> (24 - 8 * i));
  return file;
}

// Some cases turn on a single byte or row. 0xC0 repeats 65 times and 0x40 copies 65 bytes, so
// after two runs of 128 either one reaches 321 pixels, one past the row. A body of 199 rows is a
// well-formed chunk but still counts as truncated. In ChunkLongerThanForm the FORM has room for
// its type (4), the header chunk (28) and 100 bytes more, while the body chunk needs 1208. FileCut
// leaves the lengths as they were and ends the data inside the body.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecoderFaultTest,
    ::testing::Values(
        FaultCase{"Fine", Form("PBM ", Bmhd(320, 200, 8, 1) + RunBody(200)), IlbmOk},
        FaultCase{"UnknownChunksSkipped",
                  Form("PBM ", Chunk("ANNO", "odd") + Bmhd(320, 200, 8, 1) + RunBody(200)), IlbmOk},
        FaultCase{"Stored", Form("PBM ", Bmhd(320, 200, 8, 0) + Chunk("BODY", std::string(64000, '\x02'))),
                  IlbmOk},
        FaultCase{"Empty", "", IlbmNotForm},
        FaultCase{"PlanarIlbm", Form("ILBM", Bmhd(320, 200, 8, 1) + RunBody(200)), IlbmNotForm},
        FaultCase{"OtherSize", Form("PBM ", Bmhd(640, 200, 8, 1) + RunBody(200)), IlbmUnsupported},
        FaultCase{"SixteenColours", Form("PBM ", Bmhd(320, 200, 4, 1) + RunBody(200)), IlbmUnsupported},
        FaultCase{"OtherCompression", Form("PBM ", Bmhd(320, 200, 8, 2) + RunBody(200)), IlbmUnsupported},
        // 128 is no operation: a row that holds it decodes as one without.
        FaultCase{"NoOperation",
                  Form("PBM ", Bmhd(320, 200, 8, 1) + RunBody(200, std::string("\x80", 1))),
                  IlbmOk},
        FaultCase{"BodyBeforeHeader", Form("PBM ", RunBody(200) + Bmhd(320, 200, 8, 1)), IlbmBadHeader},
        FaultCase{"ShortHeader", Form("PBM ", Chunk("BMHD", std::string(10, '\0')) + RunBody(200)),
                  IlbmBadHeader},
        FaultCase{"NoBody", Form("PBM ", Bmhd(320, 200, 8, 1)), IlbmNoBody},
        FaultCase{"BodyEndsEarly", Form("PBM ", Bmhd(320, 200, 8, 1) + RunBody(199)), IlbmTruncated},
        FaultCase{"FileCut", Form("PBM ", Bmhd(320, 200, 8, 1) + RunBody(200)).substr(0, 500), IlbmTruncated},
        FaultCase{"ChunkLongerThanForm",
                  FormLength(Form("PBM ", Bmhd(320, 200, 8, 1) + RunBody(200)), 4 + 28 + 100), IlbmTruncated},
        FaultCase{
            "RunPastRow",
            Form("PBM ", Bmhd(320, 200, 8, 1) + Chunk("BODY", std::string("\x81\x01\x81\x01\xC0\x01", 6))),
            IlbmBadRun},
        FaultCase{"LiteralPastRow",
                  Form("PBM ", Bmhd(320, 200, 8, 1) + Chunk("BODY", std::string("\x81\x01\x81\x01\x40", 5) +
                                                                        std::string(65, '\x03'))),
                  IlbmBadRun}),
    [](const ::testing::TestParamInfo<FaultCase>& test) { return test.param.name; });

// The lines of an annotation by their index, and none past the last, be
// it ended by a line feed or not.
TEST(PicturesTest, AnAnnotationsLinesByTheirIndex) {
  struct Case {
    std::string Bytes;
    std::vector<std::string> Lines;
  };
  // A line feed ends a line and doesn't open another, so "a\n" has one line, while two in a row
  // enclose an empty one.
  const Case cases[] = {{"", {}}, {"a picture", {"a picture"}}, {"a\nb", {"a", "b"}}, {"a\n", {"a"}},
                        {"a\n\nc", {"a", "", "c"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Bytes);
    std::string bytes = c.Bytes;
    // The stated room of 512 is larger than the string, so the lines have to be bounded by the
    // size in the last field.
    IlbmAnnotation annotation{reinterpret_cast<uint8_t*>(bytes.data()), 512, static_cast<int32_t>(bytes.size())};
    std::vector<std::string> lines;
    for (int32_t i = 0;; i++) {
      const uint8_t* text;
      int32_t length = AnnotationLine(&annotation, i, &text);
      // A negative length means there is no such line, and 0 is a real, empty one. The test comes
      // before the text pointer is used, as that has no value of its own until the call sets it.
      if (length < 0) break;
      lines.emplace_back(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    }
    EXPECT_EQ(lines, c.Lines);
  }
}

// Where a picture stands on a terminal: as large as it fits with its 8:5
// kept, a row below it for its words only where it is shown smaller and a
// row can be spared.
TEST(PicturesTest, IsPlacedOnTheTerminalAsLargeAsItFits) {
  struct Case {
    int32_t Columns, Rows;
    bool Words;
    PicturePlace Place;  // Left, Top, Width, CellRows, Caption
  };
  // The numbers treat a cell as one pixel wide and two high. With 24 rows and words, 23 rows are
  // left: 46 * 8 / 5 = 73 columns, and (80 - 73) / 2 = 3 to the left. Two rows can't spare one for
  // words, three can. At 320 x 100 the picture has its full size, so it gets no caption. At 200
  // columns the width decides: 200 * 5 / 8 = 125 pixel rows, 63 cell rows rounded up, and (100 -
  // 63 - 1) / 2 = 18 above.
  const Case cases[] = {
      {80, 24, true, {3, 0, 73, 23, 1}},     {80, 24, false, {2, 0, 76, 24, 0}},
      {80, 2, true, {37, 0, 6, 2, 0}},       {80, 3, true, {37, 0, 6, 2, 1}},
      {320, 100, true, {0, 0, 320, 100, 0}}, {200, 100, true, {0, 18, 200, 63, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Columns) + " x " + std::to_string(c.Rows) + (c.Words ? " with words" : ""));
    PicturePlace place = PlacePicture(c.Columns, c.Rows, c.Words);
    EXPECT_EQ(place.Left, c.Place.Left);
    EXPECT_EQ(place.Top, c.Place.Top);
    EXPECT_EQ(place.Width, c.Place.Width);
    EXPECT_EQ(place.CellRows, c.Place.CellRows);
    EXPECT_EQ(place.Caption, c.Place.Caption);
  }
}

// A colour map that ends inside a colour keeps the whole colours before it;
// the rest of the chunk is skipped and the picture decodes.
TEST(PicturesTest, AColourMapKeepsOnlyWholeColours) {
  // Seven bytes are two whole colours and one byte over. The body comes after the map, so it is
  // found only if the odd byte and its padding are both skipped.
  Decoded d = Decode(
      Form("PBM ", Bmhd(320, 200, 8, 1) + Chunk("CMAP", "\x10\x20\x30\x40\x50\x60\x70") + RunBody(200)));
  EXPECT_EQ(d.result, IlbmOk);
  // The six bytes 0x10 to 0x60 are kept, the stray 0x70 is not, and the rest of the palette must
  // be zero.
  std::vector<uint8_t> expected(PaletteSize, 0);
  for (int i = 0; i < 6; i++) expected[static_cast<size_t>(i)] = static_cast<uint8_t>(0x10 * (i + 1));
  EXPECT_EQ(std::vector<uint8_t>(d.palette, d.palette + PaletteSize), expected);
  EXPECT_EQ(d.pixels, std::vector<uint8_t>(PictureWidth * PictureHeight, 1));
}

// A second annotation cut short by the file's end leaves none kept: its raw
// bytes, control characters and all, are not reported as the first one's
// cleaned text.
TEST(PicturesTest, AnAnnotationCutShortKeepsNone) {
  std::string whole = Form("PBM ", Chunk("ANNO", "first") + Chunk("ANNO", "\x1b[2J and more"));
  // Eight bytes off the end take the padding byte and the last 7 of the second annotation's 13,
  // leaving its escape sequence in the part that can still be read.
  Memory memory{whole.substr(0, whole.size() - 8)};  // the file ends inside the second
  Decoded d;
  uint8_t text[64];
  IlbmAnnotation annotation = {text, sizeof text, -1};
  EXPECT_EQ(DecodePicture(IlbmInput{Memory::Read, &memory}, IlbmOutput{Store, &d}, d.palette, &annotation),
            IlbmTruncated);
  // The first annotation was read whole, so a size of 5 would mean it was still being reported.
  EXPECT_EQ(annotation.Size, 0);
}

// What ilbmtoppm makes of `lbm`, as an image.
pictures::Image Netpbm(const std::string& lbm) {
  // The quotes let the path hold spaces, but it must not hold a single quote itself. Error output
  // is dropped, as only the picture on standard output is wanted.
  std::string command = "ilbmtoppm '" + lbm + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string bytes;
  char piece[65536];
  size_t n;
  while (pipe && (n = fread(piece, 1, sizeof piece, pipe)) > 0) bytes.append(piece, n);
  // pclose gives the program's exit status, so a machine without ilbmtoppm fails here rather than
  // skipping the test. EXPECT is used because an ASSERT can't return from a function that has a
  // value to return.
  EXPECT_TRUE(pipe && pclose(pipe) == 0) << command;
  pictures::Image image;
  std::string error;
  EXPECT_TRUE(pictures::ParsePpm(bytes, &image, &error)) << lbm << ": " << error;
  return image;
}

// Reads a PPM the pictures are made from. A failure is recorded but doesn't stop the test, so the
// caller still gets an image and goes on to its own checks.
pictures::Image Source(const std::string& ppm) {
  std::string bytes, error;
  pictures::Image image;
  EXPECT_TRUE(files::Read(ppm, &bytes, &error)) << ppm << ": " << error;
  EXPECT_TRUE(pictures::ParsePpm(bytes, &image, &error)) << ppm << ": " << error;
  return image;
}

TEST(PicturesTest, NetpbmReadsTheShowsPictures) {
  // The source pictures have lower-case names and the finished ones upper-case, so both spellings
  // are needed.
  for (const char* name : {"chick", "l3"}) {
    std::string upper = name == std::string("chick") ? "CHICK" : "L3";
    pictures::Image source = Source(std::string(ISSUE_BUILD_DIR) + "/" + name + ".ppm");
    pictures::Image read = Netpbm(std::string(SHOW_MEMBERS_DIR) + "/" + upper + ".LBM");
    ASSERT_EQ(read.Width, 320) << name;
    ASSERT_EQ(read.Height, 200) << name;
    // Compares colours, not palette numbers, so the order in which the encoder numbered them plays
    // no part.
    EXPECT_TRUE(read.Pixels == source.Pixels) << name << ": the pixels differ from the source";
  }
}

TEST(PicturesTest, NetpbmReadsTheTestPicture) {
  Indexed picture = TestPicture();
  // The process id keeps test runs going on at the same time from writing to the same file.
  std::string path = testing::TempDir() + "/test-" + std::to_string(getpid()) + ".lbm";
  std::string error;
  ASSERT_TRUE(files::Write(path, pictures::EncodePbm(picture), &error)) << error;
  pictures::Image read = Netpbm(path);
  // Checked first, because the loop uses one index for both pictures.
  ASSERT_EQ(read.Pixels.size(), picture.Pixels.size());
  for (size_t i = 0; i < read.Pixels.size(); i++) {
    // ilbmtoppm gives colours, so each index of the test picture is looked up in its palette
    // before comparing.
    ASSERT_TRUE(read.Pixels[i] == picture.Palette[picture.Pixels[i]]) << "pixel " << i;
  }
  std::remove(path.c_str());
}

}  // namespace

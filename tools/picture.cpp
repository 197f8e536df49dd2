// The pictures as PNG files and back, through libpng: a PNG of the
// programs' size and colours becomes the picture file pixel for pixel;
// anything else is refused with a way to convert it.
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "issue/lib/ilbm.h"
#include "issue/tools/pictures.h"
#include "tools/launcherfile.h"
#include "tools/kit.h"

namespace ferrolith {

namespace {

// The PNG text keyword that carries a picture's annotation.
const char AnnotationKey[] = "Description";

// The most libpng may inflate a compressed chunk to, and the most text and
// unknown chunks it keeps: a picture's words are a few hundred characters
// of up to 3 UTF-8 bytes each.
constexpr size_t MaxChunkBytes = 64 * 1024;
constexpr png_uint_32 MaxChunks = 64;

// What libpng works on, kept out of the functions that call setjmp: after
// a longjmp only this is looked at.
struct PngJob {
  const std::string* In = nullptr;
  // The next unread byte of In. ReadBytes alone moves it, and never past the end of In.
  size_t At = 0;
  std::string* Out = nullptr;
  // Starts as all zero bytes, and Fail copies at most 199 characters into it, so a long message is
  // cut short but still ends in a zero.
  char Message[200] = "";
};

// libpng calls this for a fatal error and it must not return. The message is saved first, because
// the jump lands at the setjmp in ReadPng or WritePng, where the job is all that is left to tell
// what happened.
void Fail(png_structp png, png_const_charp message) {
  PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::strncpy(job->Message, message, sizeof job->Message - 1);
  png_longjmp(png, 1);
}

// Warnings are dropped: a PNG that libpng merely grumbles about is still read, and nothing reaches
// the standard error output.
void Warn(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep bytes, size_t count) {
  PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
  // Written as a subtraction so that a huge count cannot wrap. With 10 bytes in all and At at 8, a
  // request for 4 finds 2 left and ends in Fail; png_error does not come back.
  if (job->In->size() - job->At < count) png_error(png, "the file ends early");
  std::memcpy(bytes, job->In->data() + job->At, count);
  job->At += count;
}

void WriteBytes(png_structp png, png_bytep bytes, size_t count) {
  PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
  job->Out->append(reinterpret_cast<const char*>(bytes), count);
}

// The output is a string in memory, so there is nothing to flush.
void Flush(png_structp) {}

// Whether each chunk's length stays within the file, up to IEND: libpng
// allocates a chunk's declared length before it reads the bytes.
bool ChunksFit(const std::string& png) {
  for (size_t at = 8; at + 8 <= png.size();) {
    auto byte = [&](size_t i) { return size_t{static_cast<uint8_t>(png[at + i])}; };
    size_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    if (length + 12 > png.size() - at) return false;
    if (png.compare(at + 4, 4, "IEND") == 0) break;
    at += length + 12;
  }
  return true;
}

// A PNG read as 8-bit RGBA, rows from the top.
struct Decoded {
  png_uint_32 Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
  std::string Annotation;  // UTF-8
  // Set when the annotation came from a tEXt or zTXt chunk, whose text is Latin-1; Annotation then
  // still needs Utf8FromLatin1.
  bool Latin1 = false;
};

// Reads the PNG's header, and its pixels unless the size already shows that
// the programs cannot take it. False with `job.Message` set when libpng
// refuses the file.
bool ReadPng(PngJob& job, Decoded& out, bool wholeOnlyAt320x200) {
  if (!ChunksFit(*job.In)) {
    std::strcpy(job.Message, "the file ends early");
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, Fail, Warn);
  if (png == nullptr) {
    std::strcpy(job.Message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep>* rows = new std::vector<png_bytep>;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    delete rows;
    return false;
  }
  png_set_read_fn(png, &job, ReadBytes);
  // Compressed text is inflated no further than the bound.
  png_set_chunk_malloc_max(png, MaxChunkBytes);
  png_set_chunk_cache_max(png, MaxChunks);
  png_read_info(png, info);
  out.Width = png_get_image_width(png, info);
  out.Height = png_get_image_height(png, info);
  // Any kind of PNG as 8-bit red, green, blue, alpha; no gamma applied, so
  // the values are those stored.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  bool read = !wholeOnlyAt320x200 || (out.Width == PictureWidth && out.Height == PictureHeight);
  if (read) {
    if (out.Width > 16384 || out.Height > 16384) png_error(png, "the picture is too large");
    out.Pixels.resize(size_t{out.Width} * out.Height * 4);
    rows->resize(out.Height);
    for (png_uint_32 y = 0; y < out.Height; y++) (*rows)[y] = out.Pixels.data() + size_t{y} * out.Width * 4;
    png_read_image(png, rows->data());
    png_read_end(png, info);
    png_textp text = nullptr;
    int count = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < count; i++) {
      if (std::strcmp(text[i].key, AnnotationKey) != 0) continue;
      size_t length = text[i].compression >= PNG_ITXT_COMPRESSION_NONE ? text[i].itxt_length : text[i].text_length;
      out.Annotation.assign(text[i].text, length);
      out.Latin1 = text[i].compression < PNG_ITXT_COMPRESSION_NONE;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  delete rows;
  return true;
}

std::string Utf8FromLatin1(const std::string& text) {
  std::string out;
  for (char c : text) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      // A byte from 0x80 up becomes two: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// Writes `picture` (320 x 200 colour numbers, 256 colours) as a PNG.
bool WritePng(PngJob& job, const uint8_t* pixels, const uint8_t* palette, const std::string& annotation) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, Fail, Warn);
  if (png == nullptr) {
    std::strcpy(job.Message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &job, WriteBytes, Flush);
  png_set_IHDR(png, info, PictureWidth, PictureHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  for (int i = 0; i < 256; i++) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  png_set_PLTE(png, info, colours, 256);
  png_text text{};
  // An empty annotation writes no text chunk at all. Otherwise it goes out as uncompressed iTXt,
  // which is UTF-8, so ReadPng takes it back without the Latin-1 step.
  if (!annotation.empty()) {
    text.compression = PNG_ITXT_COMPRESSION_NONE;
    text.key = const_cast<char*>(AnnotationKey);
    text.text = const_cast<char*>(annotation.c_str());
    text.itxt_length = annotation.size();
    png_set_text(png, info, &text, 1);
  }
  png_write_info(png, info);
  for (int y = 0; y < PictureHeight; y++) png_write_row(png, pixels + y * PictureWidth);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct DecodedPicture {
  std::vector<uint8_t> Pixels = std::vector<uint8_t>(PictureWidth * PictureHeight);
};

// Called by DecodePicture with one row at a time; y must lie in 0 to PictureHeight - 1, as it
// alone chooses the place in Pixels.
void TakeRow(void* context, int32_t y, const uint8_t* pixels) {
  std::memcpy(static_cast<DecodedPicture*>(context)->Pixels.data() + y * PictureWidth, pixels, PictureWidth);
}

}  // namespace

std::string PictureFromPng(const std::string& png, const std::string& shown, const PictureOptions& options,
                           std::ostream* errors) {
  PngJob job;
  job.In = &png;
  Decoded decoded;
  if (!ReadPng(job, decoded, true)) throw ToolError(shown, std::string("not a PNG file that libpng reads: ") + job.Message);

  // The colours, counted up to one more than the programs show.
  pictures::Image image;
  image.Width = static_cast<int>(decoded.Width);
  image.Height = static_cast<int>(decoded.Height);
  bool transparent = false;
  for (size_t i = 0; i < decoded.Pixels.size(); i += 4) {
    image.Pixels.push_back({decoded.Pixels[i], decoded.Pixels[i + 1], decoded.Pixels[i + 2]});
    if (decoded.Pixels[i + 3] != 0xFF) transparent = true;
  }
  pictures::Indexed indexed;
  std::string error;
  bool fits = image.Width == PictureWidth && image.Height == PictureHeight;
  bool fewColours = fits && pictures::Index(image, &indexed, &error);
  if (!fits || !fewColours || transparent) {
    std::string what = "the picture is " + std::to_string(decoded.Width) + " x " + std::to_string(decoded.Height);
    if (fits && !fewColours) what += " with more than 256 colours";
    if (fits && fewColours && transparent) what += " with transparent pixels";
    throw ToolError(shown, what +
                               "; the picture programs show 320 x 200 pixels of at most 256 colours, none "
                               "transparent. ImageMagick converts it: convert '" +
                               shown +
                               "' -background black -flatten -resize '320x200!' -colors 256 PNG8:picture.png");
  }
  // The annotation: what the picture shows, on its first line, then its
  // words a line each; each part from the options where they give it.
  std::string description = decoded.Latin1 ? Utf8FromLatin1(decoded.Annotation) : decoded.Annotation;
  size_t lineEnd = description.find('\n');
  std::string title = options.HaveTitle ? options.Title : description.substr(0, lineEnd);
  std::string words = lineEnd == std::string::npos ? "" : description.substr(lineEnd + 1);
  if (options.HaveWords) {
    words.clear();
    for (const std::string& line : options.Words) words += (words.empty() ? "" : "\n") + line;
  }
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
  std::string text = title + (words.empty() ? "" : "\n" + words);
  std::string where = options.HaveTitle || options.HaveWords ? shown + " (its title and words)"
                                                             : shown + " (its " + AnnotationKey + " text)";
  TextOptions textOptions;
  textOptions.Replace = options.Replace;
  indexed.Annotation = Cp437FromUtf8(text, where, Charset::Words, textOptions, errors);
  if (indexed.Annotation.size() > static_cast<size_t>(AnnotationCapacity)) {
    throw ToolError(where, "the title and words are " + std::to_string(indexed.Annotation.size()) +
                               " bytes; the picture programs keep " + std::to_string(AnnotationCapacity) +
                               " bytes of them");
  }
  std::string file = pictures::EncodePbm(indexed);
  if (file.size() > static_cast<size_t>(PictureFileCapacity)) {
    throw ToolError(shown, "the picture file would be " + std::to_string(file.size()) +
                               " bytes; the picture programs read " + std::to_string(PictureFileCapacity) +
                               " bytes of it");
  }
  return file;
}

std::string PngFromPicture(const uint8_t* bytes, size_t size, const std::string& shown) {
  DecodedPicture picture;
  uint8_t palette[PaletteSize];
  uint8_t words[1024];
  IlbmAnnotation annotation{words, sizeof words, 0};
  IlbmMemory memory{bytes, static_cast<int32_t>(size), 0};
  // The rows arrive through TakeRow while palette and annotation are filled in place; none of them
  // is used unless the result is IlbmOk.
  if (DecodePicture(IlbmInput{ReadIlbmMemory, &memory}, IlbmOutput{TakeRow, &picture}, palette, &annotation) !=
      IlbmOk) {
    throw ToolError(shown, "not a picture the issue's programs show");
  }
  std::string png;
  PngJob job;
  job.Out = &png;
  // The text is taken by its counted size, not up to a zero byte.
  std::string text = Utf8FromCp437(std::string(reinterpret_cast<const char*>(words), static_cast<size_t>(annotation.Size)));
  if (!WritePng(job, picture.Pixels.data(), palette, text)) throw ToolError(shown, job.Message);
  return png;
}

}  // namespace ferrolith

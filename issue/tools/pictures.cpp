#include "issue/tools/pictures.h"

#include <map>

namespace pictures {
namespace {

void PutBe16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v >> 8));
  out->push_back(static_cast<char>(v));
}

void PutBe32(std::string* out, uint32_t v) {
  PutBe16(out, v >> 16);
  PutBe16(out, v & 0xFFFF);
}

// An IFF chunk: identifier, big-endian length, data, a pad byte after an
// odd length.
std::string Chunk(const char* id, const std::string& data) {
  std::string out(id, 4);
  PutBe32(&out, static_cast<uint32_t>(data.size()));
  out += data;
  if (data.size() % 2) out.push_back(0);
  return out;
}

// Skips blanks and comments between the fields of a PPM header, then reads
// a decimal number.
bool HeaderNumber(const std::string& bytes, size_t* at, int* value, std::string* comments) {
  while (*at < bytes.size()) {
    char c = bytes[*at];
    if (c == '#') {
      size_t start = *at + 1;
      while (*at < bytes.size() && bytes[*at] != '\n') ++*at;
      if (start < *at && bytes[start] == ' ') start++;
      if (!comments->empty()) *comments += '\n';
      *comments += bytes.substr(start, *at - start);
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++*at;
    } else {
      break;
    }
  }
  size_t start = *at;
  long v = 0;
  while (*at < bytes.size() && bytes[*at] >= '0' && bytes[*at] <= '9' && v < 100000) {
    v = v * 10 + (bytes[*at] - '0');
    ++*at;
  }
  *value = static_cast<int>(v);
  return *at > start && v < 100000;
}

}  // namespace

bool ParsePpm(const std::string& bytes, Image* image, std::string* error) {
  size_t at = 2;
  int width, height, maximum;
  std::string comments;
  if (bytes.compare(0, 2, "P6") != 0 || !HeaderNumber(bytes, &at, &width, &comments) ||
      !HeaderNumber(bytes, &at, &height, &comments) || !HeaderNumber(bytes, &at, &maximum, &comments)) {
    *error = "not a binary PPM (P6) file";
    return false;
  }
  if (maximum != 255) {
    *error = "only 8-bit PPM (maximum value 255) is read";
    return false;
  }
  at++;  // the single blank after the maximum value
  size_t need = static_cast<size_t>(width) * height * 3;
  if (width < 1 || height < 1 || bytes.size() < at + need) {
    *error = "the pixels end early";
    return false;
  }
  image->Width = width;
  image->Height = height;
  image->Annotation = comments;
  image->Pixels.resize(static_cast<size_t>(width) * height);
  for (size_t i = 0; i < image->Pixels.size(); i++) {
    const char* p = bytes.data() + at + 3 * i;
    image->Pixels[i] = {static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[2])};
  }
  return true;
}

std::string FormatPpm(const Image& image) {
  std::string out = "P6\n";
  size_t at = 0;
  while (!image.Annotation.empty() && at <= image.Annotation.size()) {
    size_t end = image.Annotation.find('\n', at);
    if (end == std::string::npos) end = image.Annotation.size();
    out += "# " + image.Annotation.substr(at, end - at) + "\n";
    at = end + 1;
  }
  out += std::to_string(image.Width) + " " + std::to_string(image.Height) + "\n255\n";
  for (const Rgb& p : image.Pixels) {
    out.push_back(static_cast<char>(p.Red));
    out.push_back(static_cast<char>(p.Green));
    out.push_back(static_cast<char>(p.Blue));
  }
  return out;
}

bool Index(const Image& image, Indexed* indexed, std::string* error) {
  std::map<uint32_t, uint8_t> numbers;
  indexed->Width = image.Width;
  indexed->Height = image.Height;
  indexed->Pixels.clear();
  indexed->Palette.clear();
  indexed->Annotation = image.Annotation;
  for (const Rgb& p : image.Pixels) {
    uint32_t key = (static_cast<uint32_t>(p.Red) << 16) | (p.Green << 8) | p.Blue;
    auto found = numbers.find(key);
    if (found == numbers.end()) {
      if (indexed->Palette.size() == 256) {
        *error = "more than 256 colours";
        return false;
      }
      found = numbers.emplace(key, static_cast<uint8_t>(indexed->Palette.size())).first;
      indexed->Palette.push_back(p);
    }
    indexed->Pixels.push_back(found->second);
  }
  return true;
}

std::string ByteRun1(const uint8_t* row, int count) {
  std::string out;
  int i = 0;
  while (i < count) {
    int run = 1;
    while (i + run < count && run < 128 && row[i + run] == row[i]) run++;
    if (run >= 2) {
      out.push_back(static_cast<char>(257 - run));
      out.push_back(static_cast<char>(row[i]));
      i += run;
      continue;
    }
    // A literal, up to the next pair of equal bytes.
    int start = i;
    while (i < count && i - start < 128 && !(i + 1 < count && row[i + 1] == row[i])) i++;
    out.push_back(static_cast<char>(i - start - 1));
    out.append(reinterpret_cast<const char*>(row + start), static_cast<size_t>(i - start));
  }
  return out;
}

std::string EncodePbm(const Indexed& picture) {
  std::string header;
  PutBe16(&header, static_cast<uint32_t>(picture.Width));
  PutBe16(&header, static_cast<uint32_t>(picture.Height));
  PutBe32(&header, 0);  // position
  header.push_back(8);  // planes
  header.push_back(0);  // masking: none
  header.push_back(1);  // compression: ByteRun1
  header.push_back(0);  // pad
  PutBe16(&header, 0);  // transparent colour
  header.push_back(5);  // x aspect
  header.push_back(6);  // y aspect
  PutBe16(&header, static_cast<uint32_t>(picture.Width));
  PutBe16(&header, static_cast<uint32_t>(picture.Height));

  std::string map;
  for (int i = 0; i < 256; i++) {
    Rgb c = i < static_cast<int>(picture.Palette.size()) ? picture.Palette[i] : Rgb{0, 0, 0};
    map.push_back(static_cast<char>(c.Red));
    map.push_back(static_cast<char>(c.Green));
    map.push_back(static_cast<char>(c.Blue));
  }

  // PBM rows are an even number of bytes long.
  int stride = picture.Width + (picture.Width & 1);
  std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
  std::string body;
  for (int y = 0; y < picture.Height; y++) {
    for (int x = 0; x < picture.Width; x++)
      row[x] = picture.Pixels[static_cast<size_t>(y) * picture.Width + x];
    body += ByteRun1(row.data(), stride);
  }

  std::string annotation = picture.Annotation.empty() ? "" : Chunk("ANNO", picture.Annotation);
  return Chunk("FORM",
               "PBM " + Chunk("BMHD", header) + Chunk("CMAP", map) + annotation + Chunk("BODY", body));
}

}  // namespace pictures

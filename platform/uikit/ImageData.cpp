// Images read from files: the size from the PNG or JPEG header, without decoding pixels.
#include <cstdint>

#include "uikit/Image.h"
#include "uikit/ImageDecoder.h"

namespace ui {

namespace {

std::uint32_t bigEndian(const foundation::Data& d, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | d[at + i];
  return value;
}

bool isPng(const foundation::Data& d) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (d.size() < 8) return false;
  for (int i = 0; i < 8; ++i)
    if (d[i] != signature[i]) return false;
  return true;
}

bool isJpeg(const foundation::Data& d) {
  return d.size() >= 3 && d[0] == 0xff && d[1] == 0xd8 && d[2] == 0xff;
}

// The first chunk of a PNG is IHDR: width and height, big-endian, at bytes 16 and 20.
std::optional<Size> pngSize(const foundation::Data& d) {
  if (d.size() < 24 || bigEndian(d, 8, 4) < 8 || d[12] != 'I' || d[13] != 'H' || d[14] != 'D' ||
      d[15] != 'R')
    return std::nullopt;
  const auto width = bigEndian(d, 16, 4), height = bigEndian(d, 20, 4);
  if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return std::nullopt;
  return Size{double(width), double(height)};
}

// Walks the JPEG's marker segments to the first start-of-frame, which holds the size. Every
// length is checked against the bytes left, so a damaged file ends the walk, not the process.
std::optional<Size> jpegSize(const foundation::Data& d) {
  std::size_t at = 2;
  while (at + 1 < d.size()) {
    if (d[at] != 0xff) return std::nullopt;
    const std::uint8_t marker = d[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
    if (marker == 0xd9 || marker == 0xda || at + 2 > d.size()) return std::nullopt;
    const std::size_t length = bigEndian(d, at, 2);
    if (length < 2 || at + length > d.size()) return std::nullopt;
    const bool startOfFrame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (startOfFrame) {
      if (length < 7) return std::nullopt;
      const auto height = bigEndian(d, at + 3, 2), width = bigEndian(d, at + 5, 2);
      if (width == 0 || height == 0) return std::nullopt;
      return Size{double(width), double(height)};
    }
    at += length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Image> Image::fromData(foundation::Data bytes, std::string name) {
  std::optional<Size> size;
  if (isPng(bytes))
    size = pngSize(bytes);
  else if (isJpeg(bytes))
    size = jpegSize(bytes);
  if (!size) return std::nullopt;
  Image image{std::move(name), *size, nullptr};
  image.data = std::make_shared<const foundation::Data>(std::move(bytes));
  return image;
}

std::optional<foundation::Data> jpegRepresentation(const Image& image, double quality) {
  if (!image.data) return std::nullopt;
  // A phone photo of up to about 50 megapixels; RGB takes three bytes a pixel.
  ImageDecoder decoder;
  decoder.maxDimension = 16384;
  decoder.maxPixels = 50'000'000;
  auto decoded = decoder.decode(*image.data, ImageDecoder::Pixels::keep);
  if (!decoded) return std::nullopt;
  return encodeJpeg(decoded.rgb, std::size_t(decoded.pixelSize->width),
                    std::size_t(decoded.pixelSize->height), quality);
}

}  // namespace ui

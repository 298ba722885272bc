#include "uikit/ImageDecoder.h"

// clang-format off
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ui {

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool tooLarge(const ImageDecoder& limits, std::size_t width, std::size_t height) {
  return width == 0 || height == 0 || width > std::size_t(limits.maxDimension) ||
         height > std::size_t(limits.maxDimension) || width * height > limits.maxPixels;
}

std::string sizeText(std::size_t width, std::size_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

std::uint32_t bigEndian(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The bytes of filtered image data a PNG of this header inflates to: each row (of each interlace
// pass) is a filter byte and its pixels.
std::size_t pngRawBytes(std::size_t width, std::size_t height, unsigned bitDepth,
                        unsigned colourType, bool interlaced) {
  const unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
  const std::size_t bits = std::size_t(channels) * bitDepth;
  const auto rows = [&](std::size_t w, std::size_t h) {
    return w == 0 || h == 0 ? 0 : h * (1 + (w * bits + 7) / 8);
  };
  if (!interlaced) return rows(width, height);
  // Adam7: start column, start row, column step and row step of each pass.
  static constexpr std::array<std::array<std::size_t, 4>, 7> kPasses = {{{0, 0, 8, 8},
                                                                         {4, 0, 8, 8},
                                                                         {0, 4, 4, 8},
                                                                         {2, 0, 4, 4},
                                                                         {0, 2, 2, 4},
                                                                         {1, 0, 2, 2},
                                                                         {0, 1, 1, 2}}};
  std::size_t total = 0;
  for (const auto& [x, y, dx, dy] : kPasses)
    total += rows(width > x ? (width - x + dx - 1) / dx : 0,
                  height > y ? (height - y + dy - 1) / dy : 0);
  return total;
}

// The work a PNG may ask for is bounded before the decoder sees it: its compressed image data
// may not be much larger than the pixels it stands for, and it must inflate to no more than they
// need. A small image carrying megabytes of compressed zeros is refused after inflating its own
// size, not all of it.
std::optional<std::string> pngWorkRefused(const foundation::Data& bytes) {
  std::size_t at = sizeof kPngSignature;
  std::size_t raw = 0, compressed = 0;
  std::vector<std::pair<const std::uint8_t*, std::size_t>> data;
  while (at + 12 <= bytes.size()) {
    const std::size_t length = bigEndian(&bytes[at]);
    const std::uint8_t* type = &bytes[at + 4];
    if (length > bytes.size() - at - 12) break;  // cut short: the decoder says so
    const std::uint8_t* body = &bytes[at + 8];
    if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
      raw = pngRawBytes(bigEndian(body), bigEndian(body + 4), body[8], body[9], body[12] != 0);
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      compressed += length;
      // Deflate's worst case is stored blocks: a few bytes beyond the data per block.
      if (compressed > raw + raw / 64 + 4096) return "PNG image data larger than its pixels need";
      data.emplace_back(body, length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    at += length + 12;
  }
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return "cannot inflate PNG image data";
  std::array<std::uint8_t, 16384> scratch;
  int status = Z_OK;
  for (const auto& [chunk, length] : data) {
    stream.next_in = const_cast<std::uint8_t*>(chunk);
    stream.avail_in = static_cast<uInt>(length);
    while (status == Z_OK && stream.avail_in > 0 && stream.total_out <= raw) {
      stream.next_out = scratch.data();
      stream.avail_out = scratch.size();
      status = inflate(&stream, Z_NO_FLUSH);
      if (status == Z_BUF_ERROR) {  // no progress possible: the next chunk feeds it
        status = Z_OK;
        break;
      }
    }
    if (status != Z_OK || stream.total_out > raw) break;
  }
  const bool over = stream.total_out > raw;
  inflateEnd(&stream);
  if (over)
    return "PNG image data inflates past the " + std::to_string(raw) + " bytes its pixels need";
  return std::nullopt;
}

DecodedImage decodePng(const ImageDecoder& limits, const foundation::Data& bytes,
                       ImageDecoder::Pixels keep) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return {std::nullopt, std::string("not a readable PNG: ") + image.message, {}};
  if (tooLarge(limits, image.width, image.height)) {
    png_image_free(&image);
    return {std::nullopt, "PNG too large: " + sizeText(image.width, image.height), {}};
  }
  if (auto refused = pngWorkRefused(bytes)) {
    png_image_free(&image);
    return {std::nullopt, *refused, {}};
  }
  // Transparent parts lie on white, as a photo with a cut-out is seen.
  image.format = PNG_FORMAT_RGB;
  const png_color white{255, 255, 255};
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, &white, pixels.data(), 0, nullptr))
    return {std::nullopt, std::string("damaged PNG: ") + image.message, {}};
  DecodedImage decoded{Size{double(image.width), double(image.height)}, {}, {}};
  if (keep == ImageDecoder::Pixels::keep) decoded.rgb = std::move(pixels);
  return decoded;
}

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int warnings = 0;
};

void jpegFail(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings are how libjpeg reports a file that ends early or has corrupt data: both are failures.
void jpegMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  if (level < 0 && errors->warnings++ == 0) info->err->format_message(info, errors->message);
}

// Four-channel JPEGs hold inverted CMYK (as Adobe writes them); libjpeg gives them as CMYK only.
void cmykToRgb(const JSAMPLE* cmyk, std::uint8_t* rgb, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const unsigned k = cmyk[3];
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(cmyk[c] * k / 255);
  }
}

DecodedImage decodeJpeg(const ImageDecoder& limits, const foundation::Data& bytes,
                        ImageDecoder::Pixels keep) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  // Made before the jump point: nothing to unwind on failure.
  std::vector<JSAMPLE> row;
  std::vector<std::uint8_t> pixels;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFail;
  errors.manager.emit_message = jpegMessage;
  errors.message[0] = 0;
  std::size_t width = 0, height = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return {std::nullopt, std::string("damaged JPEG: ") + errors.message, {}};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  width = info.image_width;
  height = info.image_height;
  if (tooLarge(limits, width, height)) {
    jpeg_destroy_decompress(&info);
    return {std::nullopt, "JPEG too large: " + sizeText(width, height), {}};
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  if (keep == ImageDecoder::Pixels::keep) {
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    pixels.resize(width * height * 3);
  }
  jpeg_start_decompress(&info);
  row.resize(std::size_t(info.output_width) * info.output_components);
  while (info.output_scanline < info.output_height) {
    const std::size_t y = info.output_scanline;
    JSAMPROW rows[] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    if (pixels.empty()) continue;
    if (cmyk)
      cmykToRgb(row.data(), &pixels[y * width * 3], width);
    else
      std::memcpy(&pixels[y * width * 3], row.data(), width * 3);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (errors.warnings) return {std::nullopt, std::string("damaged JPEG: ") + errors.message, {}};
  return {Size{double(width), double(height)}, {}, std::move(pixels)};
}

}  // namespace

DecodedImage ImageDecoder::decode(const foundation::Data& bytes, Pixels pixels) const {
  if (bytes.size() >= sizeof kPngSignature &&
      std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0)
    return decodePng(*this, bytes, pixels);
  if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
    return decodeJpeg(*this, bytes, pixels);
  return {std::nullopt, "not a PNG or JPEG image", {}};
}

std::optional<foundation::Data> encodeJpeg(const std::vector<std::uint8_t>& rgb, std::size_t width,
                                           std::size_t height, double quality) {
  if (width == 0 || height == 0 || rgb.size() != width * height * 3 || width > JPEG_MAX_DIMENSION ||
      height > JPEG_MAX_DIMENSION)
    return std::nullopt;
  jpeg_compress_struct info;
  JpegErrors errors;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFail;
  errors.manager.emit_message = jpegMessage;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return std::nullopt;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // The phone's 0…1 scale onto libjpeg's 1…100.
  const double clamped = std::clamp(quality, 0.0, 1.0);
  jpeg_set_quality(&info, std::max(1, static_cast<int>(std::lround(clamped * 100))), TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[] = {const_cast<JSAMPLE*>(&rgb[std::size_t(info.next_scanline) * width * 3])};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  foundation::Data data(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return data;
}

}  // namespace ui

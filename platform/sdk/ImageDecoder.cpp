#include "sdk/ImageDecoder.h"

// clang-format off
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include <zlib.h>

#include <array>
#include <cstring>
#include <vector>

namespace sdk {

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

DecodedImage decodePng(const ImageDecoder& limits, const foundation::Data& bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return {std::nullopt, std::string("not a readable PNG: ") + image.message};
  if (tooLarge(limits, image.width, image.height)) {
    png_image_free(&image);
    return {std::nullopt, "PNG too large: " + sizeText(image.width, image.height)};
  }
  if (auto refused = pngWorkRefused(bytes)) {
    png_image_free(&image);
    return {std::nullopt, *refused};
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    return {std::nullopt, std::string("damaged PNG: ") + image.message};
  return {ui::Size{double(image.width), double(image.height)}, {}};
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

DecodedImage decodeJpeg(const ImageDecoder& limits, const foundation::Data& bytes) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  std::vector<JSAMPLE> row;  // made before the jump point: nothing to unwind on failure
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegFail;
  errors.manager.emit_message = jpegMessage;
  errors.message[0] = 0;
  std::size_t width = 0, height = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return {std::nullopt, std::string("damaged JPEG: ") + errors.message};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  width = info.image_width;
  height = info.image_height;
  if (tooLarge(limits, width, height)) {
    jpeg_destroy_decompress(&info);
    return {std::nullopt, "JPEG too large: " + sizeText(width, height)};
  }
  jpeg_start_decompress(&info);
  row.resize(std::size_t(info.output_width) * info.output_components);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_read_scanlines(&info, rows, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  if (errors.warnings) return {std::nullopt, std::string("damaged JPEG: ") + errors.message};
  return {ui::Size{double(width), double(height)}, {}};
}

}  // namespace

DecodedImage ImageDecoder::decode(const foundation::Data& bytes) const {
  if (bytes.size() >= sizeof kPngSignature &&
      std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0)
    return decodePng(*this, bytes);
  if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff)
    return decodeJpeg(*this, bytes);
  return {std::nullopt, "not a PNG or JPEG image"};
}

}  // namespace sdk

#include "sdk/ImageDecoder.h"

// clang-format off
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
#include <png.h>
// clang-format on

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

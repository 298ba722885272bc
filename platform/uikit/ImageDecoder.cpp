/*
 * Decodes PNG and JPEG bytes through libpng and libjpeg into a size and, when asked, packed RGB
 * pixels, and encodes such pixels as JPEG. `decode` picks the decoder by the leading bytes; each
 * one checks the header's dimensions against the limits before it allocates the pixel buffer. Both
 * decode the whole picture even when the pixels are not kept, so damage past the header is still
 * found. A libjpeg error leaves the library by a long jump back into the function that called it,
 * which cleans up and returns a failure.
 */
#include "uikit/ImageDecoder.h"

// clang-format off
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ui {

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The sides are tested before the product, so the multiplication only sees sides within
// `maxDimension`. With limits of 16384 and 50,000,000, a 10000x6000 image passes both side tests
// but is refused for its 60,000,000 pixels.
bool tooLarge(const ImageDecoder& limits, std::size_t width, std::size_t height) {
  return width == 0 || height == 0 || width > std::size_t(limits.maxDimension) ||
         height > std::size_t(limits.maxDimension) || width * height > limits.maxPixels;
}

std::string sizeText(std::size_t width, std::size_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

DecodedImage decodePng(const ImageDecoder& limits, const foundation::Data& bytes,
                       ImageDecoder::Pixels keep) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return {std::nullopt, std::string("not a readable PNG: ") + image.message, {}};
  if (tooLarge(limits, image.width, image.height)) {
    // libpng frees its state itself when a read fails or finishes; leaving between the two steps
    // has to do it by hand.
    png_image_free(&image);
    return {std::nullopt, "PNG too large: " + sizeText(image.width, image.height), {}};
  }
  // Transparent parts lie on white, as a photo with a cut-out is seen.
  image.format = PNG_FORMAT_RGB;
  const png_color white{255, 255, 255};
  // PNG_IMAGE_SIZE depends on the format, so that is set first; RGB takes three bytes a pixel. The
  // row stride of 0 below means rows packed without gaps.
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, &white, pixels.data(), 0, nullptr))
    return {std::nullopt, std::string("damaged PNG: ") + image.message, {}};
  DecodedImage decoded{Size{double(image.width), double(image.height)}, {}, {}};
  if (keep == ImageDecoder::Pixels::keep) decoded.rgb = std::move(pixels);
  return decoded;
}

// `manager` has to stay the first member: libjpeg hands back a pointer to it, and the callbacks
// cast that to the whole struct.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int warnings = 0;
};

// libjpeg requires that its error exit never returns, hence the jump. The text is formatted first,
// while the library's state still describes the error.
void jpegFail(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings are how libjpeg reports a file that ends early or has corrupt data: both are failures.
void jpegMessage(j_common_ptr info, int level) {
  // Negative levels are warnings, others are trace output and ignored. Only the first warning's
  // text is kept, while the count goes on.
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  if (level < 0 && errors->warnings++ == 0) info->err->format_message(info, errors->message);
}

// Four-channel JPEGs hold inverted CMYK (as Adobe writes them); libjpeg gives them as CMYK only.
void cmykToRgb(const JSAMPLE* cmyk, std::uint8_t* rgb, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const unsigned k = cmyk[3];
    // Inverted means 255 is no ink, so colour and black multiply: 200 with k 128 gives 200 * 128 /
    // 255 = 100, and k 0 gives black.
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
  // `setjmp` gives 0 on the way in and 1 when `jpegFail` jumps back. It has to come before the
  // first library call that can fail, or the jump would have no target.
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
    // The output colour space takes effect only if set after the header is read and before
    // decompression starts.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    pixels.resize(width * height * 3);
  }
  jpeg_start_decompress(&info);
  // The output width and component count are settled by `jpeg_start_decompress`, so the row is
  // sized after it: four samples a pixel for CMYK, three for RGB.
  row.resize(std::size_t(info.output_width) * info.output_components);
  while (info.output_scanline < info.output_height) {
    // Taken before the read, which advances `output_scanline` to the next row.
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
  // Warnings do not jump, so a file that ends early gets through the loop and is turned down here.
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
  // The buffer has to hold exactly three bytes a pixel, 24 for a 4x2 image, since the row pointers
  // below are computed from the width unchecked.
  if (width == 0 || height == 0 || rgb.size() != width * height * 3 || width > JPEG_MAX_DIMENSION ||
      height > JPEG_MAX_DIMENSION)
    return std::nullopt;
  jpeg_compress_struct info;
  JpegErrors errors;
  // libjpeg allocates this with malloc and leaves it to the caller, so it is released with `free`.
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
  // The defaults depend on the input colour space and overwrite earlier settings, so they come
  // after the one and before the quality.
  jpeg_set_defaults(&info);
  // The phone's 0…1 scale onto libjpeg's 1…100.
  const double clamped = std::clamp(quality, 0.0, 1.0);
  // 0.85 becomes 85, and 0 becomes 1, the lowest quality used.
  jpeg_set_quality(&info, std::max(1, static_cast<int>(std::lround(clamped * 100))), TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[] = {const_cast<JSAMPLE*>(&rgb[std::size_t(info.next_scanline) * width * 3])};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // `size` is final only once compression has finished; the bytes are copied out before the buffer
  // is freed.
  foundation::Data data(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return data;
}

}  // namespace ui

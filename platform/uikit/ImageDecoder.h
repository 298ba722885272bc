#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/PlistValue.h"
#include "uikit/Geometry.h"

namespace ui {

// What decoding found: the image's size in pixels, or why the bytes are no usable image. When
// asked for, the pixels too: 8-bit RGB, row after row, without padding.
struct DecodedImage {
  std::optional<Size> pixelSize;
  std::string failure;
  std::vector<std::uint8_t> rgb;

  explicit operator bool() const { return pixelSize.has_value(); }
};

// Decodes PNG and JPEG bytes in full, so that a truncated or damaged file fails here and not
// later. Images wider or taller than `maxDimension`, or with more than `maxPixels` pixels, are
// refused from their header, before any pixel memory is taken.
struct ImageDecoder {
  int maxDimension = 8192;
  std::size_t maxPixels = 16u << 20;

  enum class Pixels { drop, keep };
  DecodedImage decode(const foundation::Data& bytes, Pixels pixels = Pixels::drop) const;
};

// RGB pixels (as `DecodedImage::rgb` holds them) as a baseline JPEG at `quality` (0 to 1, as the
// phone takes it); absent when the size does not match the pixels.
std::optional<foundation::Data> encodeJpeg(const std::vector<std::uint8_t>& rgb, std::size_t width,
                                           std::size_t height, double quality);

}  // namespace ui

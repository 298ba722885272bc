#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "foundation/PlistValue.h"
#include "uikit/Geometry.h"

namespace sdk {

// What decoding found: the image's size in pixels, or why the bytes are no usable image.
struct DecodedImage {
  std::optional<ui::Size> pixelSize;
  std::string failure;

  explicit operator bool() const { return pixelSize.has_value(); }
};

// Decodes PNG and JPEG bytes in full, so that a truncated or damaged file fails here and not
// later. Images wider or taller than `maxDimension`, or with more than `maxPixels` pixels, are
// refused from their header, before any pixel memory is taken.
struct ImageDecoder {
  int maxDimension = 8192;
  std::size_t maxPixels = 16u << 20;

  DecodedImage decode(const foundation::Data& bytes) const;
};

}  // namespace sdk

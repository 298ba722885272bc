/*
 * Rounds colour components to 8-bit values, which both comparison and hex text use.
 */
#include "uikit/Color.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Clamping comes first, so 1.2 gives 255 and -0.1 gives 0; 0.5 scales to 127.5 and rounds to 128.
int byte(double component) {
  return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
}
}  // namespace

bool Color::isClose(const Color& o) const {
  return byte(r) == byte(o.r) && byte(g) == byte(o.g) && byte(b) == byte(o.b) &&
         byte(a) == byte(o.a);
}

std::string Color::hex() const {
  if (byte(a) == 255) return fmt::format("#{:02X}{:02X}{:02X}", byte(r), byte(g), byte(b));
  return fmt::format("#{:02X}{:02X}{:02X}{:02X}", byte(r), byte(g), byte(b), byte(a));
}

}  // namespace ui

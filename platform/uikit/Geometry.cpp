/*
 * Formats a rectangle as (x, y, width, height), dropping trailing zeros: 10.0 prints as 10.
 */
#include "uikit/Geometry.h"

#include <fmt/format.h>

namespace ui {

std::string describe(const Rect& r) {
  return fmt::format("({:g}, {:g}, {:g}, {:g})", r.minX(), r.minY(), r.width(), r.height());
}

}  // namespace ui

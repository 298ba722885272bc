#pragma once

#include <optional>
#include <string>

#include "uikit/BezierPath.h"
#include "uikit/Layer.h"

namespace ui {

// A layer that draws a path: filled, stroked, or both.
class ShapeLayer : public Layer {
 public:
  std::optional<BezierPath> path;
  std::optional<Color> fillColor = Color::black();
  std::optional<Color> strokeColor;
  double lineWidth = 1;
  double strokeStart = 0;
  double strokeEnd = 1;
  std::string lineCap = "butt";
};

}  // namespace ui

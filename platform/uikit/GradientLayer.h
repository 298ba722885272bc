#pragma once

#include <string>
#include <vector>

#include "uikit/Layer.h"

namespace ui {

// A layer filled with a gradient between colour stops; by default vertical, top to bottom.
class GradientLayer : public Layer {
 public:
  std::vector<Color> colors;
  // Empty: the stops are spread evenly.
  std::vector<double> locations;
  Point startPoint{0.5, 0};
  Point endPoint{0.5, 1};
  std::string type = "axial";
};

}  // namespace ui

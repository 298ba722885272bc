#pragma once

#include <functional>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "uikit/Color.h"
#include "uikit/Geometry.h"

namespace ui {

using AnimationValue =
    std::variant<std::monostate, double, std::vector<double>, Point, Size, Rect, Color>;

// A layer animation of one key path from one value to another. Headless, it is recorded on the
// layer; finite ones leave it at their end unless told to stay.
class BasicAnimation {
 public:
  static constexpr double infinity = std::numeric_limits<double>::infinity();

  explicit BasicAnimation(std::string keyPath = "") : keyPath(std::move(keyPath)) {}

  std::string keyPath;
  AnimationValue fromValue;
  AnimationValue toValue;
  double duration = 0.25;
  double beginTime = 0;
  double repeatCount = 0;
  bool autoreverses = false;
  bool isRemovedOnCompletion = true;
  std::string fillMode = "removed";
  std::string timingFunction = "default";
  // The animation delegate's did-stop: finished, or removed before its end.
  std::function<void(bool finished)> didStop;

  // Seconds until it ends, or infinity for endless repetition.
  double activeDuration() const;
};

}  // namespace ui

#pragma once

#include <functional>

#include "uikit/View.h"

namespace ui {

// View animations, headless: the changes apply at once, each animatable change is recorded on the
// view's layer for the animation's length, and the completion runs on the main run loop after
// delay + duration (a zero-length animation completes on the next turn). Removing the recorded
// layer animations interrupts it: the completion then runs on the next turn with `false`.
class Animation {
 public:
  static void run(double duration, double delay, AnimationOptions options,
                  const std::function<void()>& animations,
                  std::function<void(bool finished)> completion);
  static void performWithoutAnimation(const std::function<void()>& changes);

  // Called by views when an animatable property changes ("opacity", "position", "bounds",
  // "backgroundColor").
  static void recordChange(View& view, const char* keyPath);
  // Whether changes made now are animated.
  static bool isAnimating();
};

}  // namespace ui

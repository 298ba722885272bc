#pragma once

#include "uikit/GestureRecognizer.h"

namespace ui {

// Recognises taps. Made with its action, or with none to swallow taps on its view.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  TapGestureRecognizer() = default;
  template <typename F>
  explicit TapGestureRecognizer(F action) {
    addTarget(std::move(action));
  }

  int numberOfTapsRequired = 1;
  int numberOfTouchesRequired = 1;
};

}  // namespace ui

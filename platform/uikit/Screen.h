#pragma once

#include "uikit/Geometry.h"

namespace ui {

// The device's main screen, sized by the device settings.
class Screen {
 public:
  static Screen main() { return Screen(); }
  Rect bounds() const;
  double scale() const { return 3; }
  // Status bar and home indicator: phones 812 points high or more have a notch and a home
  // indicator; smaller ones only a status bar.
  EdgeInsets safeAreaInsets() const;
};

}  // namespace ui

/*
 * Takes the screen's size from the current device's settings on each call, and picks the safe area
 * by height alone.
 */
#include "uikit/Screen.h"

#include "device/Device.h"

namespace ui {

Rect Screen::bounds() const {
  const auto& settings = device::Device::current().settings();
  return {0, 0, settings.screenWidth, settings.screenHeight};
}

EdgeInsets Screen::safeAreaInsets() const {
  const double height = bounds().height();
  if (height >= 844) return {47, 0, 34, 0};
  if (height >= 812) return {44, 0, 34, 0};
  return {20, 0, 0, 0};
}

}  // namespace ui

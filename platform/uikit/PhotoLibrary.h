#pragma once

#include <functional>

namespace ui {

enum class PhotoAuthorizationStatus { notDetermined, restricted, denied, authorized, limited };

// The device's photo library: read access as the user answered it (a device setting).
class PhotoLibrary {
 public:
  // The answer arrives later on the main run loop, never inside the call.
  static void requestAuthorization(std::function<void(PhotoAuthorizationStatus)> handler);
};

}  // namespace ui

#pragma once

namespace velquor {

// Coarse size class of the device, from the main screen's height in points alone.
enum class DeviceCategory {
  iPhone4,
  iPhone5,
  iPhone6,
  iPhone6Plus,
  iPhoneXR,
  iPhone12Mini,
  iPhone12ProMax,
  iPadPro12inch,
  iPad,
};

DeviceCategory deviceCategoryForHeight(double height);
// The current device's class, read from the main screen at the moment of the call.
DeviceCategory deviceCategory();

}  // namespace velquor

/*
 * Sorts a screen height into a size class, by exact match first and then by a threshold.
 */
#include "DeviceCategory.h"

#include "device/Device.h"

namespace velquor {

DeviceCategory deviceCategoryForHeight(double height) {
  if (height == 480) return DeviceCategory::iPhone4;
  if (height == 568) return DeviceCategory::iPhone5;
  if (height == 667) return DeviceCategory::iPhone6;
  if (height == 736) return DeviceCategory::iPhone6Plus;
  if (height == 812) return DeviceCategory::iPhone12Mini;
  if (height == 896) return DeviceCategory::iPhoneXR;
  if (height == 926) return DeviceCategory::iPhone12ProMax;
  if (height == 1366) return DeviceCategory::iPadPro12inch;
  // Tested after the exact heights: 1024 gives iPad, while 1366 has already returned.
  if (height > 1000) return DeviceCategory::iPad;
  // Unlisted heights up to 1000, such as 844, end here.
  return DeviceCategory::iPhone5;
}

DeviceCategory deviceCategory() {
  return deviceCategoryForHeight(device::Device::current().settings().screenHeight);
}

}  // namespace velquor

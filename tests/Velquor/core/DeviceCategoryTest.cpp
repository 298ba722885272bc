/*
 * Checks how a screen height, passed in directly or read from the device, maps to a device class.
 */
#include "core/DeviceCategory.h"

#include <gtest/gtest.h>

#include "testing/TestDevice.h"

using velquor::DeviceCategory;

namespace {

TEST(DeviceCategoryTest, HeightDecidesTheClass) {
  // Heights with a class of their own must match exactly; of the rest, those above 1000 become
  // iPad and the others iPhone5. So 1000.5 gives iPad, 1000 gives iPhone5, and 667.5 gives iPhone5
  // although 667 is iPhone6.
  const std::pair<double, DeviceCategory> cases[] = {
      {480, DeviceCategory::iPhone4},        {568, DeviceCategory::iPhone5},
      {667, DeviceCategory::iPhone6},        {736, DeviceCategory::iPhone6Plus},
      {812, DeviceCategory::iPhone12Mini},   {896, DeviceCategory::iPhoneXR},
      {926, DeviceCategory::iPhone12ProMax}, {1366, DeviceCategory::iPadPro12inch},
      {1000, DeviceCategory::iPhone5},       {1000.5, DeviceCategory::iPad},
      {1024, DeviceCategory::iPad},          {844, DeviceCategory::iPhone5},
      {852, DeviceCategory::iPhone5},        {932, DeviceCategory::iPhone5},
      {667.5, DeviceCategory::iPhone5},      {0, DeviceCategory::iPhone5},
  };
  for (const auto& [height, expected] : cases) {
    EXPECT_EQ(velquor::deviceCategoryForHeight(height), expected) << height;
  }
}

TEST(DeviceCategoryTest, ReadsTheScreenAtEachCall) {
  vtest::TestDevice device;
  device.settings().screenHeight = 667;
  EXPECT_EQ(velquor::deviceCategory(), DeviceCategory::iPhone6);
  // The height changes after a first call, so a remembered category would still say iPhone6 here.
  device.settings().screenHeight = 926;
  EXPECT_EQ(velquor::deviceCategory(), DeviceCategory::iPhone12ProMax);
}

}  // namespace

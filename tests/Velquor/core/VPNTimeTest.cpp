/*
 * Checks that the connection clock is kept in user defaults as local-time text under VPNStart,
 * that elapsed time is worked out from that text, and that a missing or unreadable start is
 * replaced by the present moment.
 */
#include <gtest/gtest.h>

#include "core/VPNTime.h"
#include "foundation/Date.h"
#include "foundation/UserDefaults.h"
#include "testing/TestDevice.h"

using velquor::VPNTime;

namespace {

foundation::UserDefaults& defaults() {
  return foundation::UserDefaults::standard();
}

TEST(VPNTimeTest, TheStartIsKeptAsTextAndReadBackInWholeSeconds) {
  auto settings = vtest::TestDevice::defaultSettings();
  settings.timeZone = "Europe/Berlin";
  vtest::TestDevice device(settings);
  VPNTime::saveStartTime();
  // The manual clock starts at 2027-01-01T00:00:00Z, 01:00 in Berlin.
  EXPECT_EQ(defaults().stringForKey("VPNStart"), "01/01/2027 01:00:00");
  // The saved text has no fractions, so 90.7 s reads as 90, and 3600 s more make 3690.7, read as
  // 3690.
  device.advance(90.7);
  EXPECT_EQ(VPNTime::elapsedSeconds(), 90);
  device.advance(3600);
  EXPECT_EQ(VPNTime::elapsedSeconds(), 3690);
}

TEST(VPNTimeTest, AMissingOrUnreadableStartRestartsTheClock) {
  vtest::TestDevice device;
  device.advance(10);
  for (const auto& stored :
       {std::optional<foundation::PlistValue>{}, std::optional<foundation::PlistValue>("yesterday"),
        std::optional<foundation::PlistValue>(42)}) {
    if (stored)
      defaults().set("VPNStart", *stored);
    else
      defaults().removeObjectForKey("VPNStart");
    EXPECT_EQ(VPNTime::elapsedSeconds(), 0);
    EXPECT_EQ(
        defaults().stringForKey("VPNStart"),
        foundation::DateFormatter("dd/MM/yyyy HH:mm:ss").stringFromDate(foundation::Date::now()));
    // Five more seconds prove that the read above stored a usable start; without that the answer
    // would be 0 again.
    device.advance(5);
    EXPECT_EQ(VPNTime::elapsedSeconds(), 5);
  }
}

}  // namespace

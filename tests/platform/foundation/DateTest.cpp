/*
 * Boots a test device per time zone and checks that the formatter turns instants into text and
 * back in that zone, that it refuses anything not exactly of the pattern, and that the current
 * date follows the device's clock. Instants are seconds since the Unix epoch in UTC, so the zone
 * comes only from the settings the device was booted with. The formatter is therefore built while
 * that device is alive.
 */
#include <gtest/gtest.h>

#include "PlistValuePrinter.h"
#include "foundation/Date.h"
#include "testing/TestDevice.h"

using foundation::Date;
using foundation::DateFormatter;

namespace {

constexpr const char* kPattern = "dd/MM/yyyy HH:mm:ss";

device::DeviceSettings settingsIn(const std::string& timeZone) {
  auto settings = vtest::TestDevice::defaultSettings();
  settings.timeZone = timeZone;
  return settings;
}

// One instant is reused across zones so that only the offset differs: 1798761600 is midnight UTC
// on 1 January 2027, and Kolkata's 19800 seconds on top read 05:30, while New York's minus 18000
// fall on the last evening of 2026.
TEST(DateTest, FormatsAndParsesInTheDevicesTimeZone) {
  const struct {
    const char* timeZone;
    double seconds;
    const char* text;
  } cases[] = {
      {"UTC", 1798761600, "01/01/2027 00:00:00"},
      {"UTC", 1798761600 - 1, "31/12/2026 23:59:59"},
      {"UTC", 951782400 + 12 * 3600 + 34 * 60 + 56, "29/02/2000 12:34:56"},
      {"Europe/Berlin", 1798761600, "01/01/2027 01:00:00"},     // winter, +01:00
      {"Europe/Berlin", 1814400000, "01/07/2027 02:00:00"},     // summer, +02:00
      {"Asia/Kolkata", 1798761600, "01/01/2027 05:30:00"},      // half-hour offset
      {"America/New_York", 1798761600, "31/12/2026 19:00:00"},  // a day behind
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.timeZone) + " " + c.text);
    vtest::TestDevice device(settingsIn(c.timeZone));
    DateFormatter formatter(kPattern);
    EXPECT_EQ(formatter.stringFromDate(Date{c.seconds}), c.text);
    EXPECT_EQ(formatter.stringFromDate(Date{c.seconds + 0.999}), c.text);  // no rounding up
    EXPECT_EQ(formatter.dateFromString(c.text), Date{c.seconds});
  }
}

// The list covers length, stray blanks, digit count, separators, signs and ranges, including month
// lengths and leap years: 29/02 fails in 2027 and passes in 2028. The two accepted strings at the
// end keep a parser that refuses everything from passing.
TEST(DateTest, RejectsStringsThatAreNotADateOfThePattern) {
  vtest::TestDevice device(settingsIn("Europe/Berlin"));
  DateFormatter formatter(kPattern);
  for (const char* bad : {
           "",
           "01/01/2027",
           "01/01/2027 00:00:00 ",
           " 01/01/2027 00:00:00",
           "1/01/2027 00:00:00",
           "01-01-2027 00:00:00",
           "aa/01/2027 00:00:00",
           "01/01/2027 00:00:0x",
           "+1/01/2027 00:00:00",
           "00/01/2027 00:00:00",
           "32/01/2027 00:00:00",
           "01/00/2027 00:00:00",
           "01/13/2027 00:00:00",
           "31/04/2027 00:00:00",
           "29/02/2027 00:00:00",
           "30/02/2028 00:00:00",
           "01/01/2027 24:00:00",
           "01/01/2027 00:60:00",
           "01/01/2027 00:00:60",
           "31/12/2026 23:59:60",
       }) {
    EXPECT_FALSE(formatter.dateFromString(bad)) << '"' << bad << '"';
  }
  EXPECT_TRUE(formatter.dateFromString("29/02/2028 00:00:00"));
  EXPECT_TRUE(formatter.dateFromString("31/12/2026 23:59:59"));
}

// The clock starts at a fixed instant and moves only by `advance`, so equality is exact. The text
// drops the half second of 2.5, and expects the default settings to use a zone without an offset
// from UTC.
TEST(DateTest, NowFollowsTheManualClock) {
  vtest::TestDevice device;
  const Date start = Date::now();
  EXPECT_EQ(start, Date{1798761600.0});
  device.advance(2.5);
  EXPECT_DOUBLE_EQ(Date::now().timeIntervalSince(start), 2.5);
  EXPECT_EQ(DateFormatter(kPattern).stringFromDate(Date::now()), "01/01/2027 00:00:02");
}

}  // namespace

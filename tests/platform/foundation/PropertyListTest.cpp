#include <gtest/gtest.h>

#include "PlistValuePrinter.h"
#include "foundation/PropertyListSerialization.h"

using foundation::PlistValue;
using foundation::PropertyListSerialization;

namespace {

TEST(PropertyListTest, EveryKindRoundTripsThroughTheBinaryForm) {
  PlistValue::Dictionary dict{
      {"bool", true},
      {"int", 42},
      {"negative", -7},
      {"real", 0.25},
      {"string", "Grüße \"quoted\""},
      {"data", foundation::Data{0, 1, 2, 255}},
      {"date", foundation::Date{1798761600.5}},
      {"array", PlistValue::Array{"a", 1, PlistValue::Dictionary{}}},
      {"empty", ""},
  };
  auto bytes = PropertyListSerialization::dataFromPropertyList(dict);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 6), "bplist");
  auto back = PropertyListSerialization::propertyListFromData(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, PlistValue(dict));
}

TEST(PropertyListTest, GarbageDoesNotDecode) {
  for (std::string junk : {"", "bplist00", "<plist><dict><key>a</key>", "\x00\x01\x02"}) {
    EXPECT_FALSE(PropertyListSerialization::propertyListFromData(
        foundation::Data(junk.begin(), junk.end())))
        << junk;
  }
}

TEST(PropertyListTest, DatesKeepTheirValueFarFromTheFormatsEpoch) {
  for (double seconds : {
           1798761600.25,               // 2027
           978307200.0 - 0.5,           // half a second before the format's epoch
           900000000.25,                // 1998
           0.0,                         // 1970
           -2208988800.0,               // 1900
           3124137600.0 + 978307200.0,  // 2100: more seconds than 32 bits hold
           253402300799.0,              // 9999-12-31T23:59:59Z
       }) {
    const PlistValue dict = PlistValue::Dictionary{
        {"date", foundation::Date{seconds}},
        {"same", foundation::Date{seconds}},
        {"dates", PlistValue::Array{foundation::Date{seconds}, foundation::Date{1798761600.0}}},
        // Reals and integers that look like a date's stand-in stay what they are.
        {"reals", PlistValue::Array{0.0, 1.0, 2.0}},
        {"integers", PlistValue::Array{0, 1, 2}}};
    auto bytes = PropertyListSerialization::dataFromPropertyList(dict);
    ASSERT_TRUE(bytes);
    auto back = PropertyListSerialization::propertyListFromData(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, dict) << std::fixed << seconds;
  }
}

}  // namespace

#include <gtest/gtest.h>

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

}  // namespace

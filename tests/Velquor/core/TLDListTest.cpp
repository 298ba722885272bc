/*
 * Pins the built-in list of top-level domain patterns to one edition. The first test checks size,
 * order, uniqueness and both ends; the second sorts each entry into a class and compares the
 * totals, then looks up names that must or must not be there. Changing the list means updating
 * these numbers together: 247 + 151 + 1 + 1142 = 1541.
 */
#include "core/TLDList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using velquor::TLDList;

namespace {

TEST(TLDListTest, HoldsTheWholeEditionSortedAndUnique) {
  const auto& domains = TLDList::domains();
  ASSERT_EQ(domains.size(), 1541u);
  EXPECT_TRUE(std::is_sorted(domains.begin(), domains.end()));
  EXPECT_EQ(std::set<std::string>(domains.begin(), domains.end()).size(), domains.size());
  EXPECT_EQ(std::vector<std::string>(domains.begin(), domains.begin() + 3),
            (std::vector<std::string>{"*.aaa", "*.aarp", "*.abarth"}));
  EXPECT_EQ(std::vector<std::string>(domains.end() - 3, domains.end()),
            (std::vector<std::string>{"*.zone", "*.zuerich", "*.zw"}));
  EXPECT_EQ(&TLDList::domains(), &domains);  // built once
}

TEST(TLDListTest, CompositionAndEditionMarkers) {
  int countryCodes = 0, idn = 0, generic = 0, arpa = 0;
  for (const auto& domain : TLDList::domains()) {
    ASSERT_EQ(domain.rfind("*.", 0), 0u) << domain;
    const std::string label = domain.substr(2);
    ASSERT_GE(label.size(), 2u);
    // The longest form allowed is met by "xn--vermgensberatung-pwb", which has exactly 24
    // characters.
    ASSERT_LE(label.size(), 24u);
    // Encoded labels are counted first because their hyphens would fail the check for letters a to
    // z below.
    if (label.rfind("xn--", 0) == 0) {
      ++idn;
      continue;
    }
    ASSERT_TRUE(std::all_of(label.begin(), label.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        << domain;
    if (label == "arpa") ++arpa;
    else if (label.size() == 2) ++countryCodes;
    else ++generic;
  }
  EXPECT_EQ(countryCodes, 247);
  EXPECT_EQ(idn, 151);
  EXPECT_EQ(arpa, 1);
  EXPECT_EQ(generic, 1142);

  const auto& d = TLDList::domains();
  // The binary search relies on the sorted order that the first test checks.
  auto has = [&](const std::string& x) { return std::binary_search(d.begin(), d.end(), x); };
  for (const char* present : {"*.afamilycompany", "*.fujixerox", "*.spiegel", "*.statoil",
                              "*.xperia", "*.xn--vermgensberatung-pwb"})
    EXPECT_TRUE(has(present)) << present;
  for (const char* absent : {"*.ss", "*.equinor", "*.music", "*.gay"})
    EXPECT_FALSE(has(absent)) << absent;
}

}  // namespace

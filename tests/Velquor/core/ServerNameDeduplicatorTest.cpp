#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/ServerNameDeduplicator.h"

namespace {

// The list's naming as written: walk every earlier name, each equal one adds a suffix.
std::vector<std::string> naive(const std::vector<std::string>& countries) {
  std::vector<std::string> list;
  for (auto name : countries) {
    for (const auto& earlier : list)
      if (earlier == name) name += " - 1";
    list.push_back(name);
  }
  return list;
}

TEST(ServerNameDeduplicatorTest, NamesAsTheWalkOverTheWholeListDoes) {
  const std::vector<std::string> pool = {"A", "A - 1", "A - 1 - 1", "B", "", " - 1", "A -", "USA"};
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> countries(random() % 40);
    for (auto& name : countries) name = pool[random() % (round % 2 ? 3 : pool.size())];
    velquor::ServerNameDeduplicator names;
    std::vector<std::string> got;
    for (const auto& name : countries) got.push_back(names.add(name));
    ASSERT_EQ(got, naive(countries)) << "round " << round;
  }
}

TEST(ServerNameDeduplicatorTest, NamesAlreadyInTheListCountAsTheyAre) {
  velquor::ServerNameDeduplicator names;
  names.keep("Germany");
  names.keep(std::nullopt);
  names.keep("Germany");  // kept as is, though a walk would have renamed it
  EXPECT_EQ(names.add("Germany"), "Germany - 1");
  EXPECT_EQ(names.add("Germany"), "Germany - 1 - 1");
}

}  // namespace

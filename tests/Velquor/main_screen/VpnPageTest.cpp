#include "MainScreenFixture.h"
#include "uikit/AnimationView.h"

namespace {

TEST(AppAnimations, EachLoadsWithTheLengthItsFileGives) {
  vtest::TestDevice device;
  velquor::resources::registerAll();
  const std::vector<std::pair<std::string, double>> animations = {
      {"vpnButtonAnimation", 2.0}, {"carStart", 1.0}, {"carLoop", 2.0}, {"carEnd", 1.0}};
  for (const auto& [name, seconds] : animations) {
    SCOPED_TRACE(name);
    ui::AnimationView view(name);
    ASSERT_TRUE(view.hasAnimation());
    EXPECT_DOUBLE_EQ(view.duration(), seconds);
  }
}

}  // namespace

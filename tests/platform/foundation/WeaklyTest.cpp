#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "foundation/Weakly.h"

namespace {

struct Owner {
  std::string got;
  void take(const std::string& text, int times) {
    for (int i = 0; i < times; ++i) got += text;
  }
};

TEST(WeaklyTest, RunsWithTheOwnerOnlyWhileItLivesPassingTheArgumentsOn) {
  auto owner = std::make_shared<Owner>();
  auto byMethod = foundation::weakly(owner, &Owner::take);
  auto byLambda = foundation::weakly(
      std::weak_ptr<Owner>(owner),
      [](const std::shared_ptr<Owner>& self, std::string text) { self->got += std::move(text); });
  byMethod("ab", 2);
  byLambda(std::string("!"));
  EXPECT_EQ(owner->got, "abab!");

  // Callers that accept several shapes of callback can ask which one it is.
  static_assert(std::is_invocable_v<decltype(byMethod), const char*, int>);
  static_assert(!std::is_invocable_v<decltype(byMethod)>);

  owner.reset();
  byMethod("lost", 1);  // no owner: nothing runs, nothing crashes
  byLambda(std::string("lost"));
}

TEST(WeaklyTest, TheCallKeepsTheOwnerEvenWhenItDropsTheLastOtherReference) {
  auto owner = std::make_shared<Owner>();
  std::shared_ptr<Owner> holder = owner;
  owner.reset();
  std::weak_ptr<Owner> weak = holder;
  bool aliveAfterDrop = false;
  auto call = foundation::weakly(weak, [&](const std::shared_ptr<Owner>&) {
    holder.reset();  // the last outside reference goes away inside the call
    aliveAfterDrop = !weak.expired();
  });
  call();
  EXPECT_TRUE(aliveAfterDrop);
  EXPECT_TRUE(weak.expired());
}

}  // namespace

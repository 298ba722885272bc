#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>

#include "foundation/WeakFactory.h"

namespace {

struct Plain {
  std::string got;
  void take(const std::string& text, int times) {
    for (int i = 0; i < times; ++i) got += text;
  }
  foundation::WeakFactory<Plain> weak{this};
};

struct Shared : std::enable_shared_from_this<Shared> {
  std::shared_ptr<Shared>* holder = nullptr;
  bool* aliveAfterDrop = nullptr;
  void dropHolder() {
    holder->reset();  // the last outside reference goes away inside the call
    *aliveAfterDrop = !weak_from_this().expired();
  }
  foundation::WeakFactory<Shared> weak{this};
};

// A receiver held by value: its callbacks stop when it goes, with no shared owner anywhere.
TEST(WeakFactoryTest, RunsOnlyWhileTheReceiverLivesPassingTheArgumentsOn) {
  std::optional<Plain> receiver(std::in_place);
  std::function<void(const char*, int)> byMethod = receiver->weak.bind(&Plain::take);
  std::function<void(std::string)> byLambda =
      receiver->weak.bind([](Plain& self, std::string text) { self.got += text; });
  // Callers that accept several shapes of callback (a control's targets) ask which one it is.
  static_assert(!std::is_invocable_v<decltype(receiver->weak.bind(&Plain::take))>);
  byMethod("ab", 2);
  byLambda("!");
  EXPECT_EQ(receiver->got, "abab!");
  receiver.reset();
  byMethod("lost", 1);
  byLambda("lost");  // nothing runs, nothing crashes (the sanitizer build checks)
}

TEST(WeakFactoryTest, ASharedReceiverLastsTheCallThatDropsItsLastOtherReference) {
  bool aliveAfterDrop = false;
  auto holder = std::make_shared<Shared>();
  holder->holder = &holder;
  holder->aliveAfterDrop = &aliveAfterDrop;
  std::weak_ptr<Shared> watch = holder;
  auto call = holder->weak.bind(&Shared::dropHolder);
  call();
  EXPECT_TRUE(aliveAfterDrop);
  EXPECT_TRUE(watch.expired());
  call();  // gone: nothing runs
}

TEST(WeakFactoryTest, AReceiverBeingDestroyedHearsNothingMore) {
  struct Dying : std::enable_shared_from_this<Dying> {
    std::function<void()> onDestroy;
    ~Dying() { onDestroy(); }
    foundation::WeakFactory<Dying> weak{this};
  };
  bool ran = false;
  auto dying = std::make_shared<Dying>();
  dying->onDestroy = dying->weak.bind([&ran](Dying&) { ran = true; });
  dying.reset();
  EXPECT_FALSE(ran);
}

}  // namespace

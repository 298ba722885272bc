/*
 * Registers observers that note their calls in a list or a counter, posts, and compares what was
 * heard and in which order. Local integers serve as posting objects and owners, because only their
 * addresses matter. Several tests change the set of observers from inside a callback, which pins
 * what a delivery already under way may still call. The last one uses the shared center, whose
 * observers must not outlive the app process.
 */
#include <gtest/gtest.h>

#include "foundation/NotificationCenter.h"
#include "testing/TestDevice.h"

using foundation::Notification;
using foundation::NotificationCenter;

namespace {

TEST(NotificationCenterTest, DeliversToObserversOfTheNameForAnyOrThePostingObject) {
  NotificationCenter center;
  int a = 0, b = 0;
  std::vector<std::string> got;
  // Makes an observer that notes its label and the post's "from" entry, or "-" without one. The
  // label is copied into the callback, as the parameter is gone by the time of a post.
  auto record = [&](std::string who) {
    return [&got, who](const Notification& n) {
      auto from = n.userInfo.find("from");
      got.push_back(who + ":" +
                    (from != n.userInfo.end() ? *from->second.get<std::string>() : "-"));
    };
  };
  center.addObserver("status", nullptr, record("any"));
  center.addObserver("status", &a, record("a"));
  center.addObserver("status", &b, record("b"));
  center.addObserver("other", nullptr, record("other"));

  center.post("status", &a, {{"from", "a"}});
  // The observer of `b` stays silent, and the two that match are called in the order they were
  // added.
  EXPECT_EQ(got, (std::vector<std::string>{"any:a", "a:a"}));
  got.clear();
  center.post("status");  // no object: only observers of any object hear it
  EXPECT_EQ(got, (std::vector<std::string>{"any:-"}));
  got.clear();
  center.post("unknown", &a);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(center.observerCount("status"), 3u);
}

TEST(NotificationCenterTest, ObserversRemovedDuringDeliveryAreNotCalled) {
  NotificationCenter center;
  std::vector<std::string> got;
  // Declared ahead and captured by reference, since an id is known only once `addObserver` has
  // returned and the callbacks need it later.
  NotificationCenter::ObserverId second = 0, self = 0;
  center.addObserver("n", nullptr, [&](const Notification&) {
    got.push_back("first");
    center.removeObserver(second);
  });
  second = center.addObserver("n", nullptr, [&](const Notification&) { got.push_back("second"); });
  self = center.addObserver("n", nullptr, [&](const Notification&) {
    got.push_back("self");
    // The callback removes itself and then goes on using its captures, so the center has to keep
    // it alive until it returns.
    center.removeObserver(self);
    // Added while delivering: hears the next post only.
    center.addObserver("n", nullptr, [&](const Notification&) { got.push_back("late"); });
  });
  // "first" removes "second" before its turn, so it is skipped, and "late" joins too late for this
  // round. The next post reaches "first" and "late" only.
  center.post("n");
  EXPECT_EQ(got, (std::vector<std::string>{"first", "self"}));
  got.clear();
  center.post("n");
  EXPECT_EQ(got, (std::vector<std::string>{"first", "late"}));
}

TEST(NotificationCenterTest, RemovingAnOwnerDropsOnlyItsObservations) {
  NotificationCenter center;
  int owner = 0, otherOwner = 0;
  int calls = 0;
  auto count = [&](const Notification&) { ++calls; };
  center.addObserver("x", nullptr, count, &owner);
  center.addObserver("y", nullptr, count, &owner);
  center.addObserver("x", nullptr, count, &otherOwner);
  center.addObserver("x", nullptr, count);

  center.removeObserversOwnedBy(nullptr);  // never means "everyone without an owner"
  EXPECT_EQ(center.observerCount("x"), 3u);
  center.removeObserversOwnedBy(&owner);
  EXPECT_EQ(center.observerCount("x"), 2u);
  EXPECT_EQ(center.observerCount("y"), 0u);
  center.post("x");
  center.post("y");
  // Two observers of "x" are left, the one of the other owner and the one without any, and each
  // hears one post. The post of "y" reaches nobody.
  EXPECT_EQ(calls, 2);
}

// The first two observers share an owner. When the first drops it, the second must be skipped in
// the same delivery, while the third, which has no owner, still gets its call.
TEST(NotificationCenterTest, AnObserverMayRemoveItsOwnerWhileBeingDelivered) {
  NotificationCenter center;
  int owner = 0;
  std::vector<int> got;
  center.addObserver(
      "n", nullptr,
      [&](const Notification&) {
        got.push_back(1);
        center.removeObserversOwnedBy(&owner);
      },
      &owner);
  center.addObserver(
      "n", nullptr, [&](const Notification&) { got.push_back(2); }, &owner);
  center.addObserver("n", nullptr, [&](const Notification&) { got.push_back(3); });
  center.post("n");
  EXPECT_EQ(got, (std::vector<int>{1, 3}));
}

// The center is fetched again for each use instead of being held across the app's end. The second
// post finds no observer, which leaves the count at 1.
TEST(NotificationCenterTest, TheDefaultCenterEndsWithTheAppProcess) {
  vtest::TestDevice device;
  int calls = 0;
  NotificationCenter::defaultCenter().addObserver("n", nullptr,
                                                  [&](const Notification&) { ++calls; });
  NotificationCenter::defaultCenter().post("n");
  device.terminateApp();
  NotificationCenter::defaultCenter().post("n");
  EXPECT_EQ(calls, 1);
}

}  // namespace

/*
 * Runs view and layer animations against a clock that moves only when a test calls device.advance,
 * so an end time can be checked from both sides. View::animate applies its changes block at once
 * and leaves an entry on the layer until the time is up, while the completion waits for a later
 * turn. Tests therefore collect completions in a local list, look at it before advancing, and look
 * again afterwards. Explicit layer animations follow the same clock but are kept under the
 * caller's key.
 */
#include "UiFixture.h"
#include "uikit/Animation.h"
#include "uikit/BasicAnimation.h"

using namespace ui;

namespace {

class AnimationTest : public uitest::UiTest {};

TEST_F(AnimationTest, ChangesApplyAtOnceAndTheCompletionRunsAfterTheDuration) {
  auto view = std::make_shared<View>();
  std::vector<bool> finished;
  View::animate(
      0.5, [&] { view->setAlpha(0); }, [&](bool done) { finished.push_back(done); });
  EXPECT_DOUBLE_EQ(view->alpha(), 0) << "the model value changes at once";
  EXPECT_EQ(view->layer()->animationKeys(), (std::vector<std::string>{"opacity"}));
  // Stops just short of the 0.5 s end, so the next step of 0.01 pins the completion to that
  // moment.
  device.advance(0.49);
  EXPECT_TRUE(finished.empty());
  device.advance(0.01);
  EXPECT_EQ(finished, (std::vector<bool>{true}));
  EXPECT_TRUE(view->layer()->animationKeys().empty());
}

TEST_F(AnimationTest, ZeroDurationCompletesOnTheNextTurnAndDelayAddsToTheWait) {
  auto view = std::make_shared<View>();
  std::vector<std::string> order;
  View::animate(
      0, [&] { view->setAlpha(1); }, [&](bool done) { order.push_back(done ? "zero" : "x"); });
  // The duration 0.3 and the delay 0.2 add up to 0.5, the moment the empty animation below is due
  // as well. The expected order thus also shows that completions due together run in the order
  // they were started.
  View::animate(
      0.3, 0.2, 0, [&] { view->setHidden(false); }, [&](bool) { order.push_back("delayed"); });
  View::animate(
      0.5, [] {}, [&](bool done) { order.push_back("empty"); });  // changes nothing
  EXPECT_TRUE(order.empty()) << "never inside the call";
  device.advance(0);
  EXPECT_EQ(order, (std::vector<std::string>{"zero"}));
  device.advance(0.5);
  EXPECT_EQ(order, (std::vector<std::string>{"zero", "delayed", "empty"}));
}

TEST_F(AnimationTest, RemovingTheLayersAnimationsInterruptsWithFinishedFalse) {
  auto view = std::make_shared<View>();
  auto other = std::make_shared<View>();
  std::vector<bool> finished;
  View::animate(
      0.5,
      [&] {
        view->setAlpha(0);
        other->setFrame({0, 0, 10, 10});
      },
      [&](bool done) { finished.push_back(done); });
  device.advance(0.2);
  // One block animated two views. Cutting off the animations of one ends the block as a whole, so
  // the other view's layer loses its entry too.
  view->layer()->removeAllAnimations();
  EXPECT_TRUE(finished.empty()) << "the interruption is reported on the next turn";
  device.advance(0);
  EXPECT_EQ(finished, (std::vector<bool>{false}));
  EXPECT_TRUE(other->layer()->animationKeys().empty()) << "the whole animation ended";
  // Goes past the original 0.5 s end, where a timer left behind would report a second completion.
  device.advance(1);
  EXPECT_EQ(finished.size(), 1u) << "and it completes once";
}

TEST_F(AnimationTest, ASecondAnimationOfTheSamePropertyDoesNotInterruptTheFirst) {
  auto view = std::make_shared<View>();
  std::vector<std::string> order;
  View::animate(
      0.5, [&] { view->setAlpha(1); }, [&](bool done) { order.push_back(done ? "in" : "in-cut"); });
  View::animate(
      0.3, [&] { view->setAlpha(0); },
      [&](bool done) { order.push_back(done ? "out" : "out-cut"); });
  EXPECT_EQ(view->layer()->animationKeys().size(), 2u);
  // A single step covers both ends. The shorter animation, though started second, is due at 0.3
  // and reports first; the end of the longer one does not bring its alpha of 1 back.
  device.advance(0.5);
  EXPECT_EQ(order, (std::vector<std::string>{"out", "in"}));
  EXPECT_DOUBLE_EQ(view->alpha(), 0);
}

TEST_F(AnimationTest, ExplicitLayerAnimationsAreRecordedUnderTheirKeys) {
  auto layer = std::make_shared<Layer>();
  auto flow = std::make_shared<BasicAnimation>("locations");
  flow->fromValue = std::vector<double>{-0.3, -0.15, 0.0};
  flow->toValue = std::vector<double>{1.0, 1.15, 1.3};
  flow->duration = 3;
  // In the 10 s advanced below, the 3 s run ends more than three times over, yet the entry must
  // stay under its key.
  flow->repeatCount = BasicAnimation::infinity;
  flow->isRemovedOnCompletion = false;
  layer->addAnimation(flow, "flowAnimation");

  auto pulse = std::make_shared<BasicAnimation>("opacity");
  pulse->duration = 1;
  std::vector<bool> stops;
  pulse->didStop = [&](bool done) { stops.push_back(done); };
  layer->addAnimation(pulse, "pulse");
  device.advance(10);
  EXPECT_EQ(layer->animationForKey("flowAnimation"), flow) << "endless animations stay";
  EXPECT_EQ(layer->animationForKey("pulse"), nullptr);
  EXPECT_EQ(stops, (std::vector<bool>{true}));
}

}  // namespace

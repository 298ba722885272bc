/*
 * Plays small Lottie documents, built as strings and registered by name, and checks the frame
 * shown and the result reported as the device clock moves. A view looks its name up when
 * constructed; play then hands its outcome to a callback that appends to one shared list, so a
 * test can read the endings of several plays in order. The registry is static, which is why the
 * fixture clears it both before and after a test.
 */
#include "UiFixture.h"
#include "uikit/AnimationView.h"

using namespace ui;

namespace {

// One square layer; `frames` frames at `rate` per second.
std::string lottie(int frames, double rate) {
  // The length in seconds is frames divided by rate, so lottie(10, 10) lasts 1 s and zero frames
  // give a document with no length. The frame count goes in twice, so the layer ends with the
  // composition.
  return R"({"v":"5.7.4","fr":)" + std::to_string(rate) + R"(,"ip":0,"op":)" +
         std::to_string(frames) +
         R"(,"w":10,"h":10,"nm":"t","ddd":0,"assets":[],"layers":[{"ddd":0,"ind":1,"ty":4,
         "nm":"l","sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[5,5,0]},
         "a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},"ao":0,"shapes":[{"ty":"rc",
         "nm":"r","p":{"a":0,"k":[0,0]},"s":{"a":0,"k":[4,4]},"r":{"a":0,"k":0}},{"ty":"fl",
         "nm":"f","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100},"r":1}],"ip":0,"op":)" +
         std::to_string(frames) + R"(,"st":0,"bm":0}]})";
}

class AnimationViewTest : public uitest::UiTest {
 protected:
  AnimationViewTest() {
    AnimationView::resetRegistry();
    AnimationView::registerAnimation("tenFrames", lottie(10, 10));  // 1 s
  }
  ~AnimationViewTest() override { AnimationView::resetRegistry(); }

  std::vector<bool> finished;
  // The callback holds the fixture by pointer and may run on a later turn, so the fixture has to
  // outlive the play.
  AnimationView::Completion record() {
    return [this](bool done) { finished.push_back(done); };
  }
};

TEST_F(AnimationViewTest, AOncePlayLastsAsTheFileSaysAtTheGivenSpeed) {
  AnimationView view("tenFrames");
  ASSERT_TRUE(view.hasAnimation());
  EXPECT_DOUBLE_EQ(view.duration(), 1.0);
  view.setAnimationSpeed(2);
  view.play(record());
  EXPECT_TRUE(view.isAnimationPlaying());
  // At speed 2, 0.25 s covers half of the 1 s file: frame 5 of 10.
  device.advance(0.25);
  EXPECT_DOUBLE_EQ(view.currentFrame(), 5);
  device.advance(0.24);
  EXPECT_TRUE(finished.empty());
  device.advance(0.01);
  EXPECT_EQ(finished, (std::vector<bool>{true}));
  EXPECT_FALSE(view.isAnimationPlaying());
  EXPECT_DOUBLE_EQ(view.currentFrame(), 10) << "rests on the last frame";
}

TEST_F(AnimationViewTest, ALoopWrapsUntilStoppedAndStopReportsUnfinishedOnTheNextTurn) {
  AnimationView view("tenFrames");
  view.setLoopMode(LottieLoopMode::loop);
  view.play(record());
  // 2.3 s at 10 frames per second is 23 frames, which is two full rounds and 3 more.
  device.advance(2.3);
  EXPECT_TRUE(view.isAnimationPlaying());
  EXPECT_NEAR(view.currentFrame(), 3, 1e-9);
  view.stop();
  EXPECT_TRUE(finished.empty()) << "never inside the call";
  device.advance(0);
  EXPECT_EQ(finished, (std::vector<bool>{false}));
  EXPECT_DOUBLE_EQ(view.currentFrame(), 0);
}

TEST_F(AnimationViewTest, ANewPlayEndsTheRunningOneAndASegmentMayRunBackwards) {
  AnimationView view("tenFrames");
  view.play(record());
  device.advance(0.5);
  // From 8 back to 2 is six frames, or 0.6 s; halfway, at 0.3 s, it stands at 5.
  view.play(8, 2, LottieLoopMode::playOnce, record());
  device.advance(0);
  EXPECT_EQ(finished, (std::vector<bool>{false}));
  device.advance(0.3);
  EXPECT_NEAR(view.currentFrame(), 5, 1e-9);
  device.advance(0.3);
  EXPECT_EQ(finished, (std::vector<bool>{false, true}));
  EXPECT_DOUBLE_EQ(view.currentFrame(), 2);
}

TEST_F(AnimationViewTest, ABadOrMissingFileIsLoggedAndPlaysEndUnfinished) {
  AnimationView::registerAnimation("notJson", "{\"v\":");
  AnimationView::registerAnimation("notLottie", "[1, 2, 3]");
  AnimationView::registerAnimation("noFrames", lottie(0, 30));
  for (const std::string name : {"missing", "notJson", "notLottie", "noFrames"}) {
    SCOPED_TRACE(name);
    // Made before the view, because the constructor writes the log line, and anew per name so that
    // the count starts at zero.
    vtest::CapturedConsole console;
    finished.clear();
    AnimationView view(name);
    EXPECT_FALSE(view.hasAnimation());
    ASSERT_EQ(console.systemLog().size(), 1u);
    EXPECT_NE(console.systemLog()[0].find(name), std::string::npos);
    view.play(record());
    EXPECT_FALSE(view.isAnimationPlaying());
    device.advance(0);
    EXPECT_EQ(finished, (std::vector<bool>{false}));
  }
}

TEST_F(AnimationViewTest, ADestroyedViewEndsItsPlayQuietly) {
  auto view = std::make_shared<AnimationView>("tenFrames");
  view->play(record());
  // Drops the owner in the middle of a play. Unlike stop, this reports nothing, even after the 1 s
  // has passed.
  view.reset();
  device.advance(2);
  EXPECT_TRUE(finished.empty());
}

}  // namespace

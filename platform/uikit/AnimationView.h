#pragma once

#include <functional>
#include <memory>
#include <string>

#include "uikit/View.h"

namespace rlottie {
class Animation;
}

namespace ui {

enum class LottieLoopMode { playOnce, loop };

// A vector animation from a Lottie file, played headless: frames are never drawn, but a play
// lasts as long as the file says (frames / frame rate / speed) on the main run loop's clock,
// and the current frame follows that clock. Animations are known by name; the app registers
// the files' text at start-up.
class AnimationView : public View {
 public:
  using Completion = std::function<void(bool finished)>;

  explicit AnimationView(Rect frame = {});
  // A view with the named animation loaded (see `setAnimation`).
  explicit AnimationView(const std::string& animationName);
  ~AnimationView() override;

  // Makes a Lottie text known under `name`; registering a name again replaces it.
  static void registerAnimation(const std::string& name, std::string json);
  static void resetRegistry();

  // Loads the named animation, stopping any play. An unknown name or a text that is no Lottie
  // animation is logged and leaves the view without an animation; plays then end at once
  // unfinished.
  bool setAnimation(const std::string& name);
  bool hasAnimation() const { return animation_ != nullptr; }
  const std::string& animationName() const { return name_; }
  double frameRate() const { return frameRate_; }
  double totalFrames() const { return totalFrames_; }
  // The whole animation's length at speed 1, in seconds.
  double duration() const;

  // Plays the whole animation from its first frame. The completion runs with true when a
  // once-play reaches its end, with false when the play is stopped or replaced (on the next
  // turn), and never for a looping play that nothing stops.
  void play(Completion completion = {});
  // Plays the frames from `fromFrame` to `toFrame` (clamped to the animation; backwards when
  // `toFrame` is the smaller one).
  void play(double fromFrame, double toFrame, LottieLoopMode loopMode, Completion completion = {});
  // Ends the play and returns to the first frame.
  void stop();
  bool isAnimationPlaying() const;

  LottieLoopMode loopMode() const { return loopMode_; }
  void setLoopMode(LottieLoopMode mode) { loopMode_ = mode; }
  double animationSpeed() const { return speed_; }
  // Only positive finite speeds are taken; others are ignored.
  void setAnimationSpeed(double speed);

  // The frame shown now, following the run loop's clock while playing.
  double currentFrame() const;

  void describeContent(std::vector<std::string>& fields) const override;

 private:
  struct Play;
  void endPlay(bool finished);

  std::string name_;
  std::unique_ptr<rlottie::Animation> animation_;
  double frameRate_ = 0;
  double totalFrames_ = 0;
  LottieLoopMode loopMode_ = LottieLoopMode::playOnce;
  double speed_ = 1;
  double restingFrame_ = 0;
  std::shared_ptr<Play> play_;
};

}  // namespace ui

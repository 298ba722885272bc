/*
 * Plays Lottie animations by the clock alone: rlottie supplies the frame rate and frame count, and
 * no frame is rendered. Loading looks the name up in a shared registry, so a text must be
 * registered first. A play stores its range, speed and start time, and currentFrame works out the
 * position from the run loop's clock on demand. Ends pass through endPlay, which keeps the frame
 * reached and reports to the completion.
 */
#include "uikit/AnimationView.h"

#include <rlottie.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "foundation/Console.h"
#include "foundation/RunLoop.h"

namespace ui {

namespace {
std::map<std::string, std::string>& registry() {
  static std::map<std::string, std::string> texts;
  return texts;
}
}  // namespace

struct AnimationView::Play {
  double fromFrame = 0;
  double toFrame = 0;
  LottieLoopMode loopMode = LottieLoopMode::playOnce;
  double framesPerSecond = 0;  // frame rate times speed, fixed for the play
  double startTime = 0;
  Completion completion;
  foundation::Timer timer;
};

AnimationView::AnimationView(Rect frame) : View(frame) {
  setUserInteractionEnabled(false);
}

AnimationView::AnimationView(const std::string& animationName) : AnimationView(Rect{}) {
  setAnimation(animationName);
}

// Defined here because the header only forward-declares rlottie::Animation, and unique_ptr needs
// the full type to destroy it.
AnimationView::~AnimationView() = default;

void AnimationView::registerAnimation(const std::string& name, std::string json) {
  registry()[name] = std::move(json);
}

void AnimationView::resetRegistry() {
  registry().clear();
}

bool AnimationView::setAnimation(const std::string& name) {
  // Ends the old play while its data is still in place; its completion is queued, so it runs after
  // the new animation has been loaded.
  if (play_) endPlay(false);
  name_ = name;
  animation_.reset();
  // Reset before the lookup, so a failed load leaves zeros rather than the previous animation's
  // figures.
  frameRate_ = totalFrames_ = restingFrame_ = 0;
  auto found = registry().find(name);
  if (found == registry().end()) {
    foundation::NSLog("AnimationView: no animation named \"" + name + "\"");
    return false;
  }
  // No cache: a name registered again must load its new text.
  auto animation = rlottie::Animation::loadFromData(found->second, name, "", false);
  // A positive frame rate is required because play lengths are divided by it.
  if (!animation || animation->totalFrame() == 0 || !(animation->frameRate() > 0)) {
    foundation::NSLog("AnimationView: the animation \"" + name + "\" could not be read");
    return false;
  }
  frameRate_ = animation->frameRate();
  totalFrames_ = static_cast<double>(animation->totalFrame());
  animation_ = std::move(animation);
  return true;
}

double AnimationView::duration() const {
  // For example, 90 frames at 30 per second last 3 seconds; without an animation the result is 0.
  return frameRate_ > 0 ? totalFrames_ / frameRate_ : 0;
}

void AnimationView::play(Completion completion) {
  // The end is the frame count itself, so at speed 1 a whole play lasts exactly duration().
  play(0, totalFrames_, loopMode_, std::move(completion));
}

void AnimationView::play(double fromFrame, double toFrame, LottieLoopMode loopMode,
                         Completion completion) {
  if (play_) endPlay(false);
  if (!animation_) {
    if (completion) foundation::RunLoop::main().async([completion] { completion(false); });
    return;
  }
  auto clamp = [this](double frame) {
    // The finite check comes first because clamping a NaN would return NaN; such input becomes
    // frame 0.
    return std::isfinite(frame) ? std::clamp(frame, 0.0, totalFrames_) : 0.0;
  };
  auto play = std::make_shared<Play>();
  play->fromFrame = clamp(fromFrame);
  play->toFrame = clamp(toFrame);
  play->loopMode = loopMode;
  // Fixed now, so a speed set during a play counts from the next one and the timer stays in step
  // with currentFrame.
  play->framesPerSecond = frameRate_ * speed_;
  play->completion = std::move(completion);
  auto& loop = foundation::RunLoop::main();
  play->startTime = loop.now();
  play_ = play;
  const double span = std::abs(play->toFrame - play->fromFrame);
  // A looping play of no length would spin; it rests on its frame instead.
  if (loopMode == LottieLoopMode::loop && span > 0) return;
  // The timer never outlives this view: it goes with the play.
  play->timer = loop.scheduledTimer(span / play->framesPerSecond, false, [this] { endPlay(true); });
}

void AnimationView::stop() {
  if (play_) endPlay(false);
  // Overrides the frame that endPlay has just kept.
  restingFrame_ = 0;
}

bool AnimationView::isAnimationPlaying() const {
  return play_ != nullptr;
}

void AnimationView::setAnimationSpeed(double speed) {
  if (std::isfinite(speed) && speed > 0) speed_ = speed;
}

double AnimationView::currentFrame() const {
  if (!play_) return restingFrame_;
  const double span = std::abs(play_->toFrame - play_->fromFrame);
  double advanced = (foundation::RunLoop::main().now() - play_->startTime) * play_->framesPerSecond;
  // Looping from 10 to 40 has a span of 30; after 75 frames the remainder is 15, which gives frame
  // 25. A once-play stops at its span even if the timer is late.
  advanced = play_->loopMode == LottieLoopMode::loop && span > 0 ? std::fmod(advanced, span)
                                                                 : std::min(advanced, span);
  // The span is unsigned, so the direction is applied here: from 40 down to 10, an advance of 15
  // gives 25.
  return play_->toFrame >= play_->fromFrame ? play_->fromFrame + advanced
                                            : play_->fromFrame - advanced;
}

void AnimationView::endPlay(bool finished) {
  // Must be read while play_ is still set, because currentFrame computes from it.
  restingFrame_ = finished ? play_->toFrame : currentFrame();
  // Detached before the completion runs, so a completion that starts another play does not have it
  // cleared afterwards.
  auto play = std::move(play_);
  play_.reset();
  if (!play->completion) return;
  if (finished) {
    play->completion(true);
  } else {
    foundation::RunLoop::main().async(
        [completion = std::move(play->completion)] { completion(false); });
  }
}

void AnimationView::describeContent(std::vector<std::string>& fields) const {
  if (!name_.empty()) fields.push_back("animation=" + name_);
  if (play_) fields.push_back("playing");
  View::describeContent(fields);
}

}  // namespace ui

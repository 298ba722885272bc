/*
 * Runs view changes inside a stack of animation contexts and ends each animation exactly once.
 * While the block passed to run executes, recordChange reads the top context and puts a matching
 * record on the view's layer. The ending comes either from the timer, as finished, or from a layer
 * record that was stopped early, as unfinished. Both routes meet in finish, where the done flag
 * makes the later one a no-op.
 */
#include "uikit/Animation.h"

#include <algorithm>
#include <set>
#include <vector>

#include "foundation/RunLoop.h"
#include "foundation/WeakFactory.h"

namespace ui {

namespace {

struct Running : std::enable_shared_from_this<Running> {
  bool done = false;
  std::function<void(bool)> completion;
  foundation::Timer timer;  // its block holds this until it fires or is invalidated
  // Runs parallel to animations: entry i of both lists describes the same change, so append to
  // them together.
  std::vector<std::pair<std::weak_ptr<Layer>, std::string>> records;
  std::vector<std::shared_ptr<BasicAnimation>> animations;
  foundation::WeakFactory<Running> weak{this};
};

struct Context {
  double duration = 0;
  double delay = 0;
  std::shared_ptr<Running> running;  // null: changes made here are not animated
  std::set<std::pair<const View*, std::string>> seen;
};

// A stack because blocks nest: the innermost context decides how a change is treated, and the
// outer one applies again after the pop.
std::vector<Context>& contexts() {
  static std::vector<Context> stack;
  return stack;
}

// Ends the animation once: its layer records leave quietly, then the completion runs.
void finish(const std::shared_ptr<Running>& running, bool finished) {
  if (running->done) return;
  running->done = true;
  running->timer.invalidate();
  // Cleared before the records come off the layers, so their removal cannot report an
  // interruption.
  for (auto& animation : running->animations) animation->didStop = nullptr;
  for (std::size_t i = 0; i < running->records.size(); ++i) {
    if (auto layer = running->records[i].first.lock())
      layer->finishAnimation(running->records[i].second, running->animations[i]);
  }
  // Moved out so that whatever the completion captured is no longer held by the animation.
  auto completion = std::move(running->completion);
  if (!completion) return;
  if (finished) {
    completion(true);
  } else {
    // Deferred because an interruption can arrive in the middle of someone else's layer change;
    // the timer's ending already has a turn of its own.
    foundation::RunLoop::main().async([completion = std::move(completion)] { completion(false); });
  }
}

}  // namespace

void Animation::run(double duration, double delay, AnimationOptions,
                    const std::function<void()>& animations, std::function<void(bool)> completion) {
  auto running = std::make_shared<Running>();
  running->completion = std::move(completion);
  duration = std::max(duration, 0.0);
  delay = std::max(delay, 0.0);
  // A zero duration leaves running null, so nothing is recorded, yet the timer below still runs
  // the completion. With duration 0 and delay 0.5 it comes after 0.5 seconds.
  contexts().push_back({duration, delay, duration > 0 ? running : nullptr, {}});
  if (animations) animations();
  contexts().pop_back();
  // The timer holds the animation alive until it ends.
  running->timer = foundation::RunLoop::main().scheduledTimer(delay + duration, false,
                                                              [running] { finish(running, true); });
}

void Animation::performWithoutAnimation(const std::function<void()>& changes) {
  // The null entry hides any enclosing animation, so changes made inside are not recorded.
  contexts().push_back({0, 0, nullptr, {}});
  if (changes) changes();
  contexts().pop_back();
}

bool Animation::isAnimating() {
  return !contexts().empty() && contexts().back().running;
}

void Animation::recordChange(View& view, const char* keyPath) {
  if (!isAnimating()) return;
  Context& context = contexts().back();
  // One record per view and key path in a block: setting the opacity twice adds a single
  // animation.
  if (!context.seen.insert({&view, keyPath}).second) return;
  auto animation = std::make_shared<BasicAnimation>(keyPath);
  animation->duration = context.duration;
  animation->beginTime = context.delay;
  animation->isRemovedOnCompletion = false;  // the animation removes its own records
  // Bound weakly because the running state owns this animation, and a strong reference would form
  // a cycle. Stopping one record early ends the whole block's animation.
  animation->didStop = context.running->weak.bind([](Running& running, bool finished) {
    if (!finished) finish(running.shared_from_this(), false);
  });
  const auto& layer = view.layer();
  std::string key = keyPath;
  // Overlapping animations of one property need keys of their own: if "opacity" is taken the next
  // is "opacity-2", then "opacity-3".
  for (int n = 2; layer->animationForKey(key); ++n)
    key = std::string(keyPath) + "-" + std::to_string(n);
  layer->addAnimation(animation, key);
  context.running->records.emplace_back(layer, key);
  context.running->animations.push_back(animation);
}

void View::animate(double duration, std::function<void()> animations,
                   std::function<void(bool)> completion) {
  Animation::run(duration, 0, 0, animations, std::move(completion));
}

void View::animate(double duration, double delay, AnimationOptions options,
                   std::function<void()> animations, std::function<void(bool)> completion) {
  Animation::run(duration, delay, options, animations, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
  Animation::performWithoutAnimation(changes);
}

}  // namespace ui

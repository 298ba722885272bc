/*
 * Maintains the layer tree and the animations recorded by key. Parents own their sublayers, while
 * the link upwards is weak. An animation leaves by its timer or `finishAnimation`, which report it
 * as finished, or by removal or replacement, which report it as stopped early.
 */
#include "uikit/Layer.h"

#include <algorithm>
#include <cmath>

#include "foundation/RunLoop.h"

namespace ui {

Layer::~Layer() = default;

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
  insertSublayer(layer, sublayers_.size());
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  // The argument may refer to an entry of the very list the removal changes, so a copy is held.
  auto keep = layer;
  keep->removeFromSuperlayer();
  // Clamped after the removal, which may have shortened this list: re-adding the first of three
  // layers asks for index 3 and gets 2, the new end.
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superlayer_ = weak_from_this();
}

void Layer::removeFromSuperlayer() {
  auto parent = superlayer_.lock();
  if (!parent) return;
  auto& list = parent->sublayers_;
  list.erase(
      std::remove_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; }),
      list.end());
  superlayer_.reset();
}

void Layer::addAnimation(std::shared_ptr<BasicAnimation> animation, const std::string& key) {
  if (!animation) return;
  removeAnimation(key);
  animations_[key] = animation;
  const double ends = animation->activeDuration();
  // Such an animation gets no timer and stays until it is removed or finished explicitly.
  if (!animation->isRemovedOnCompletion || std::isinf(ends)) return;
  std::weak_ptr<BasicAnimation> weakAnimation = animation;
  foundation::RunLoop::main().asyncAfter(ends, weak_.bind([weakAnimation, key](Layer& layer) {
    if (auto anim = weakAnimation.lock()) layer.finishAnimation(key, anim);
  }));
}

void Layer::finishAnimation(const std::string& key,
                            const std::shared_ptr<BasicAnimation>& animation) {
  auto it = animations_.find(key);
  // A timer can outlive its animation's entry: if another animation has since taken the key, it
  // must not be ended by the old timer.
  if (it == animations_.end() || it->second != animation) return;
  // Erased before the callback, so that `didStop` can record a new animation under the same key.
  animations_.erase(it);
  if (animation->didStop) animation->didStop(true);
}

std::shared_ptr<BasicAnimation> Layer::animationForKey(const std::string& key) const {
  auto it = animations_.find(key);
  return it == animations_.end() ? nullptr : it->second;
}

std::vector<std::string> Layer::animationKeys() const {
  std::vector<std::string> keys;
  // Keys come in the map's sorted order, not in the order of adding.
  for (const auto& [key, animation] : animations_) keys.push_back(key);
  return keys;
}

void Layer::removeAnimation(const std::string& key) {
  auto it = animations_.find(key);
  if (it == animations_.end()) return;
  auto animation = it->second;
  animations_.erase(it);
  if (animation->didStop) animation->didStop(false);
}

void Layer::removeAllAnimations() {
  // The map is emptied first, so animations that a callback adds are kept and do not disturb this
  // loop.
  auto animations = std::move(animations_);
  animations_.clear();
  for (auto& [key, animation] : animations)
    if (animation->didStop) animation->didStop(false);
}

}  // namespace ui

/*
 * Runs layout and drawing over a view tree, keeps each view's list of constraints and works out
 * its safe area. Marking a view sets a flag and asks its window for a pass; the pass goes from
 * parent to children and lays out the whole subtree before drawing any of it.
 */
#include <algorithm>

#include "uikit/LayoutConstraint.h"
#include "uikit/View.h"
#include "uikit/ViewController.h"
#include "uikit/Window.h"

// Layout and drawing passes, constraints held by a view, and its safe area.
namespace ui {

void View::scheduleUpdate() {
  // Outside a window the flag simply stays set; attaching to a window asks for the pass.
  if (Window* w = windowPointer()) w->scheduleUpdate();
}

void View::setNeedsLayout() {
  needsLayout_ = true;
  scheduleUpdate();
}

void View::setNeedsDisplay() {
  needsDisplay_ = true;
  scheduleUpdate();
}

void View::layoutIfNeeded() {
  layoutSubtree();
}

void View::updateIfNeeded() {
  layoutSubtree();
  if (windowPointer()) displaySubtree();
}

void View::layoutSubtree() {
  auto keep = weak_from_this().lock();
  if (needsLayout_) {
    // Cleared before the work, so a mark made during layout is kept for a later pass.
    needsLayout_ = false;
    auto controller = viewController_.lock();
    if (controller) controller->viewWillLayoutSubviews();
    layoutSubviews();
    if (controller) controller->viewDidLayoutSubviews();
  }
  auto children = subviews_;
  // A hook may have moved a child away since the copy was made; such a child is left out.
  for (auto& child : children)
    if (child->superview_ == this) child->layoutSubtree();
}

void View::displaySubtree() {
  auto keep = weak_from_this().lock();
  // Hidden views keep their display flags, and so does everything below them.
  if (hidden_) return;
  if (needsDisplay_) {
    needsDisplay_ = false;
    draw(bounds_);
  }
  auto children = subviews_;
  for (auto& child : children)
    if (child->superview_ == this) child->displaySubtree();
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  if (!constraint) return;
  // Taken from its present holder first, so a constraint is never in two lists.
  if (constraint->isActive()) constraint->setActive(false);
  constraints_.push_back(constraint);
  constraint->holder_ = handle();
  constraint->active_ = true;
  setNeedsLayout();
}

void View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints) {
  for (const auto& c : constraints) addConstraint(c);
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  auto it = std::find(constraints_.begin(), constraints_.end(), constraint);
  if (it == constraints_.end()) return;
  // Keeps the constraint alive past the erase, as its fields are still written.
  auto keep = *it;
  constraints_.erase(it);
  keep->active_ = false;
  keep->holder_.reset();
  setNeedsLayout();
}

EdgeInsets View::safeAreaInsets() const {
  Window* window = windowPointer();
  if (!window) return {};
  // The part of the window's safe-area insets that this view overlaps.
  double x = 0, y = 0;
  // Sums the offsets up to the window; a superview's bounds origin is subtracted because scrolling
  // shifts its contents.
  for (const View* v = this; v && v != window; v = v->superview_) {
    x += v->frame_.minX();
    y += v->frame_.minY();
    if (View* parent = v->superview_) {
      x -= parent->bounds_.minX();
      y -= parent->bounds_.minY();
    }
  }
  const EdgeInsets w = window->safeAreaInsets();
  const Rect area = window->bounds();
  // With a top inset of 47, a view at y 20 gets 27. In an area 800 high with a bottom inset of 34,
  // a view from 700 to 800 gets the full 34.
  return {std::max(0.0, w.top - y), std::max(0.0, w.left - x),
          std::max(0.0, y + frame_.height() - (area.height() - w.bottom)),
          std::max(0.0, x + frame_.width() - (area.width() - w.right))};
}

}  // namespace ui

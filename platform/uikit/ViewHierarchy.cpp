/*
 * Keeps the tree in which a superview owns its subviews and each subview points back with a plain
 * pointer. Insertions and reorderings all end in attach, which either shifts a view within its
 * list or moves it over from its old superview; removal shares the same detaching step. Will-hooks
 * run while the old links stand and did-hooks once the links have changed. Since hooks may alter
 * the tree, strong pointers and copied lists guard the walks.
 */
#include <algorithm>
#include <functional>
#include <set>

#include "uikit/LayoutConstraint.h"
#include "uikit/View.h"
#include "uikit/Window.h"

// The view tree: adding, moving and removing subviews, and the window hooks that go with it.
namespace ui {

namespace {

void forEachInSubtree(View& root, const std::function<void(View&)>& visit) {
  visit(root);
  auto children = root.subviews();  // a hook may change the tree
  for (auto& child : children) forEachInSubtree(*child, visit);
}

}  // namespace

// Climbs to the top of the tree, which may be this view itself; the cast gives null when that top
// is not a window.
Window* View::windowPointer() const {
  const View* top = this;
  while (top->superview_) top = top->superview_;
  return dynamic_cast<Window*>(const_cast<View*>(top));
}

std::shared_ptr<Window> View::window() const {
  Window* w = windowPointer();
  return w ? std::static_pointer_cast<Window>(w->shared()) : nullptr;
}

// The climb starts at the view itself, so a view counts as its own descendant.
bool View::isDescendantOf(const View& view) const {
  for (const View* v = this; v; v = v->superview_)
    if (v == &view) return true;
  return false;
}

void View::addSubview(const std::shared_ptr<View>& view) {
  attach(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
  attach(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view,
                              const std::shared_ptr<View>& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  if (it == subviews_.end()) return addSubview(view);
  std::size_t index = static_cast<std::size_t>(it - subviews_.begin()) + 1;
  // attach takes the view out before inserting it, which shifts later siblings down by one. In [a,
  // b, c], moving a above c starts with index 3, lowered to 2, and gives [b, c, a].
  if (view->superview_ == this) {
    auto own = std::find(subviews_.begin(), subviews_.end(), view);
    if (own < it) --index;
  }
  attach(view, index);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view,
                              const std::shared_ptr<View>& sibling) {
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  if (it == subviews_.end()) return addSubview(view);
  std::size_t index = static_cast<std::size_t>(it - subviews_.begin());
  if (view->superview_ == this) {
    auto own = std::find(subviews_.begin(), subviews_.end(), view);
    // In [a, b, c], moving a below c lowers index 2 to 1 and gives [b, a, c].
    if (own < it) --index;
  }
  attach(view, index);
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  if (view && view->superview_ == this) attach(view, subviews_.size());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
  if (view && view->superview_ == this) attach(view, 0);
}

void View::attach(const std::shared_ptr<View>& view, std::size_t index) {
  // Putting a view inside its own subtree would make a loop, and every climb through superviews
  // would run forever.
  if (!view || view.get() == this || isDescendantOf(*view)) return;
  // The argument may refer to a slot in the very list that is changed below, so a copy holds the
  // view.
  auto keep = view;
  if (keep->superview_ == this) {
    // Already here: only the order changes, and nothing enters or leaves a window.
    subviews_.erase(std::find(subviews_.begin(), subviews_.end(), keep));
    // Clamped after the erase: bringing one of three views to the front asks for index 3 and gets
    // 2, the new end.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    setNeedsLayout();
    return;
  }
  Window* oldWindow = keep->windowPointer();
  Window* newWindow = windowPointer();
  // A move between superviews of one window skips the window hooks and keeps the first responder.
  if (oldWindow != newWindow) {
    if (oldWindow) oldWindow->dropFirstResponderIn(*keep);
    forEachInSubtree(*keep, [&](View& v) { v.willMoveToWindow(newWindow); });
  }
  keep->willMoveToSuperview(this);
  keep->detachFromSuperview(true);
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superview_ = this;
  keep->didMoveToSuperview();
  if (oldWindow != newWindow) forEachInSubtree(*keep, [](View& v) { v.didMoveToWindow(); });
  didAddSubview(*keep);
  setNeedsLayout();
  if (newWindow) newWindow->scheduleUpdate();
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  // Detaching can release the last reference to this view, and a hook could release the parent;
  // both are used afterwards.
  auto keepParent = parent->weak_from_this().lock();
  auto keep = weak_from_this().lock();
  // Read before detaching, since the climb no longer reaches the window after that.
  Window* oldWindow = windowPointer();
  if (oldWindow) {
    oldWindow->dropFirstResponderIn(*this);
    forEachInSubtree(*this, [](View& v) { v.willMoveToWindow(nullptr); });
  }
  willMoveToSuperview(nullptr);
  detachFromSuperview(true);
  didMoveToSuperview();
  if (oldWindow) forEachInSubtree(*this, [](View& v) { v.didMoveToWindow(); });
  parent->setNeedsLayout();
}

// Takes the view out of its superview's list; constraints that tie it to the views it leaves go.
void View::detachFromSuperview(bool notify) {
  View* parent = superview_;
  if (!parent) return;
  if (notify) parent->willRemoveSubview(*this);
  // Must come before superview_ is cleared, because it climbs from there to find the constraints.
  dropConstraintsLeaving(*this);
  auto& list = parent->subviews_;
  auto it =
      std::find_if(list.begin(), list.end(), [this](const auto& v) { return v.get() == this; });
  // Cleared before the erase, after which this object may be gone and no member can be touched.
  superview_ = nullptr;
  if (it != list.end()) list.erase(it);  // may release the last reference to this view
}

void View::dropConstraintsLeaving(View& removed) {
  std::set<const LayoutItem*> items;
  forEachInSubtree(removed, [&](View& v) {
    items.insert(&v);
    items.insert(&v.safeAreaGuide_);
  });
  // A constraint tying the subtree to the outside may be held by any ancestor, so all are
  // searched.
  for (View* a = removed.superview_; a; a = a->superview_) {
    // Copied because switching a constraint off can shorten the list being walked.
    auto held = a->constraints_;
    for (auto& c : held) {
      const bool inside = items.count(c->firstItem()) > 0;
      const bool other = c->secondItem() && items.count(c->secondItem()) > 0;
      // One end inside and one outside: dropped. Both inside: kept, as the two move together. A
      // constraint on an inside item alone, such as a fixed width, is dropped too when an ancestor
      // holds it.
      if (inside != other || (inside && !c->secondItem())) c->setActive(false);
    }
  }
}

// Depth first, starting with this view, so the earliest match in subview order wins.
std::shared_ptr<View> View::viewWithTag(int tag) {
  if (tag_ == tag) return std::static_pointer_cast<View>(weak_from_this().lock());
  for (auto& child : subviews_)
    if (auto found = child->viewWithTag(tag)) return found;
  return nullptr;
}

std::shared_ptr<View> View::viewWithIdentifier(const std::string& identifier) {
  if (identifier_ == identifier) return std::static_pointer_cast<View>(weak_from_this().lock());
  for (auto& child : subviews_)
    if (auto found = child->viewWithIdentifier(identifier)) return found;
  return nullptr;
}

}  // namespace ui

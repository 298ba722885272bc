/*
 * Keeps an ordered list of arranged views beside the ordinary subviews. Both ways of adding meet
 * in the insert method, which also makes the view a subview, while the removal hook keeps the list
 * from holding a view that has left the stack.
 */
#include "uikit/StackView.h"

#include <algorithm>

namespace ui {

StackView::StackView(Rect frame) : View(frame) {}

StackView::StackView(const std::vector<std::shared_ptr<View>>& views) : View(Rect{}) {
  for (const auto& v : views) addArrangedSubview(v);
}

void StackView::addArrangedSubview(const std::shared_ptr<View>& view) {
  insertArrangedSubview(view, arranged_.size());
}

void StackView::insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index) {
  if (!view) return;
  // Taking out an earlier entry first makes a repeated insert a move, and the index counts
  // positions after that removal: inserting a at 2 in [a, b, c] gives [b, c, a].
  arranged_.erase(std::remove(arranged_.begin(), arranged_.end(), view), arranged_.end());
  index = std::min(index, arranged_.size());
  arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(index), view);
  if (view->superviewPointer() != this) addSubview(view);
  setNeedsLayout();
}

void StackView::removeArrangedSubview(const std::shared_ptr<View>& view) {
  arranged_.erase(std::remove(arranged_.begin(), arranged_.end(), view), arranged_.end());
  setNeedsLayout();
}

void StackView::willRemoveSubview(View& subview) {
  // A view removed from the stack's subviews stops being arranged too.
  arranged_.erase(std::remove_if(arranged_.begin(), arranged_.end(),
                                 [&](const auto& v) { return v.get() == &subview; }),
                  arranged_.end());
}

}  // namespace ui

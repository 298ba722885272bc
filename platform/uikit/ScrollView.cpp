/*
 * Scrolls by moving the origin of the view's own bounds, so the offset needs no field of its own.
 */
#include "uikit/ScrollView.h"

#include <algorithm>

namespace ui {

ScrollView::ScrollView(Rect frame) : View(frame) {
  setClipsToBounds(true);
}

void ScrollView::setContentOffset(Point offset, bool) {
  Rect b = bounds();
  if (b.origin == offset) return;
  b.origin = offset;
  setBounds(b);
  setNeedsLayout();
  if (auto d = scrollDelegate()) d->scrollViewDidScroll(*this);
}

Point ScrollView::maximumContentOffset() const {
  // Content 1000 high in an 800-high view with a bottom inset of 34 gives 234; shorter content
  // gives minus the leading inset.
  return {
      std::max(-contentInset.left, contentSize_.width + contentInset.right - bounds().width()),
      std::max(-contentInset.top, contentSize_.height + contentInset.bottom - bounds().height())};
}

}  // namespace ui

/*
 * Ties a spinner's visibility to its running flag: starting shows it and stopping hides it, as
 * long as the hide-when-stopped flag is set.
 */
#include "uikit/ActivityIndicatorView.h"

namespace ui {

ActivityIndicatorView::ActivityIndicatorView(Rect frame) : View(frame) {
  setHidden(true);
}

ActivityIndicatorView::ActivityIndicatorView(ActivityIndicatorStyle s)
    : ActivityIndicatorView(Rect{}) {
  style = s;
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // While the spinner runs its visibility is left alone; the new flag then counts at the next
  // start or stop.
  if (!animating_) setHidden(hides);
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  if (hidesWhenStopped_) setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void ActivityIndicatorView::describeContent(std::vector<std::string>& fields) const {
  if (animating_) fields.push_back("animating");
  View::describeContent(fields);
}

}  // namespace ui

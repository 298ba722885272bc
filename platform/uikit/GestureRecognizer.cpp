/*
 * Finds a recogniser's view through its weak handle and runs its actions.
 */
#include "uikit/GestureRecognizer.h"

#include "uikit/View.h"

namespace ui {

View* GestureRecognizer::viewPointer() const {
  auto handle = view_.lock();
  return handle ? dynamic_cast<View*>(*handle) : nullptr;
}

std::shared_ptr<View> GestureRecognizer::view() const {
  View* v = viewPointer();
  return v ? v->shared() : nullptr;
}

void GestureRecognizer::recognize() {
  // Keeps the recogniser alive if an action drops the last other reference to it.
  auto keep = shared_from_this();
  state_ = GestureRecognizerState::ended;
  // A copy, so actions may add or remove targets during the loop.
  auto actions = actions_;
  for (auto& action : actions) action(*this);
  state_ = GestureRecognizerState::possible;
}

}  // namespace ui

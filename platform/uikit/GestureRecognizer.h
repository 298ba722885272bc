#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "uikit/LayoutItem.h"

namespace ui {

class View;

enum class GestureRecognizerState { possible, began, changed, ended, cancelled, failed };

// A recogniser attached to a view; it takes the touches meant for its view and the views inside
// it, and calls its target-actions when it recognises its gesture.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer& recognizer)>;

  virtual ~GestureRecognizer() = default;

  std::shared_ptr<View> view() const;
  // The view it is attached to, also while that view is being constructed.
  View* viewPointer() const;
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool cancelsTouchesInView = true;
  GestureRecognizerState state() const { return state_; }

  // The action takes the recogniser or nothing.
  template <typename F>
  void addTarget(F action) {
    if constexpr (std::is_invocable_v<F, GestureRecognizer&>) {
      actions_.push_back(Action(std::move(action)));
    } else {
      actions_.push_back([action = std::move(action)](GestureRecognizer&) mutable { action(); });
    }
  }
  void removeAllTargets() { actions_.clear(); }
  std::size_t targetCount() const { return actions_.size(); }

  // Recognises the gesture: runs every action in order. Without actions the gesture is still
  // taken, so nothing underneath sees it.
  void recognize();

 private:
  friend class View;
  std::weak_ptr<LayoutItem*> view_;  // the view's handle: weak, valid inside its constructor
  bool enabled_ = true;
  GestureRecognizerState state_ = GestureRecognizerState::possible;
  std::vector<Action> actions_;
};

}  // namespace ui

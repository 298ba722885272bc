/*
 * Declares a spinner view that keeps two private flags, running and hide-when-stopped, and uses
 * them to decide when to show or hide itself.
 */
#pragma once

#include "uikit/View.h"

namespace ui {

enum class ActivityIndicatorStyle { medium, large };

// A spinner; hidden while stopped unless told otherwise.
class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(Rect frame = {});
  explicit ActivityIndicatorView(ActivityIndicatorStyle style);

  ActivityIndicatorStyle style = ActivityIndicatorStyle::medium;
  Color color = Color::gray();
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }

  void describeContent(std::vector<std::string>& fields) const override;

 private:
  // The constructor hides the view to match these two defaults, so change them together.
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};

}  // namespace ui

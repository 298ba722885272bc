#pragma once

#include <memory>
#include <vector>

#include "uikit/View.h"

namespace ui {

enum class LayoutAxis { horizontal, vertical };
enum class StackViewAlignment { fill, leading, firstBaseline, center, trailing, lastBaseline };
enum class StackViewDistribution {
  fill,
  fillEqually,
  fillProportionally,
  equalSpacing,
  equalCentering
};

// Lines up its arranged subviews along an axis; headless, it keeps the arrangement as data.
class StackView : public View {
 public:
  explicit StackView(Rect frame = {});
  explicit StackView(const std::vector<std::shared_ptr<View>>& arrangedSubviews);

  const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
  // Also makes it a subview.
  void addArrangedSubview(const std::shared_ptr<View>& view);
  void insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index);
  // Stops arranging it; it stays a subview, as in the toolkit.
  void removeArrangedSubview(const std::shared_ptr<View>& view);

  LayoutAxis axis = LayoutAxis::horizontal;
  double spacing = 0;
  StackViewAlignment alignment = StackViewAlignment::fill;
  StackViewDistribution distribution = StackViewDistribution::fill;

  void willRemoveSubview(View& subview) override;

 private:
  std::vector<std::shared_ptr<View>> arranged_;
};

}  // namespace ui

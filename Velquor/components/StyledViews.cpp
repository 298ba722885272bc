/*
 * Carries out the styling that waits for a window, a superview or a layer: a text border, a
 * gradient strip and a card shadow.
 */
#include "StyledViews.h"

#include "uikit/GradientLayer.h"

namespace velquor {

void CustomText::didMoveToWindow() {
  Bordered::didMoveToWindow();
  // The hook also runs when the field leaves its window, and `window()` is then null.
  if (window()) borderStyle = ui::TextBorderStyle::roundedRect;
}

void GradientView::draw(ui::Rect) {
  auto parent = superview();
  if (!parent) return;  // no width to take
  auto gradient = std::make_shared<ui::GradientLayer>();
  gradient->setFrame({0, 0, parent->frame().size.width, 8});
  gradient->colors = {startColor.cgColor(), endColor.cgColor()};
  gradient->zPosition = 0;
  layer()->addSublayer(gradient);
}

void applyCardShadow(ui::View& view, ui::Color color) {
  // A clipped view would cut off the shadow, which falls outside its bounds.
  view.setClipsToBounds(false);
  auto& layer = *view.layer();
  layer.shadowColor = color;
  layer.shadowOffset = {0, 0};
  layer.shadowOpacity = 0.5;
}

}  // namespace velquor

#pragma once

#include <memory>

#include "uikit/GradientLayer.h"
#include "uikit/ShapeLayer.h"
#include "uikit/View.h"

namespace velquor {

// A horizontal progress bar drawn only with layers: a three-stop gradient over the filled part
// that flows left to right without end, inside a mask of the whole bar with rounded corners.
class GradientHorizontalProgressBar : public ui::View {
 public:
  explicit GradientHorizontalProgressBar(ui::Rect frame = {});

  const ui::Color& color() const { return color_; }
  void setColor(ui::Color color);
  const ui::Color& gradientColor() const { return gradientColor_; }
  void setGradientColor(ui::Color color);
  // Whoever changes it marks the bar for redrawing.
  double progress = 0;

  const std::shared_ptr<ui::Layer> progressLayer = std::make_shared<ui::Layer>();
  const std::shared_ptr<ui::GradientLayer> gradientLayer = std::make_shared<ui::GradientLayer>();
  const std::shared_ptr<ui::ShapeLayer> backgroundMask = std::make_shared<ui::ShapeLayer>();

  void draw(ui::Rect rect) override;

 private:
  void setupLayers();
  void startFlowAnimation();

  ui::Color color_ = ui::Color::systemGray();
  ui::Color gradientColor_ = ui::Color::white();
};

}  // namespace velquor

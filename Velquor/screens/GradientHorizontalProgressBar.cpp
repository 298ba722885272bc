/*
 * Construction links the gradient, its mask and the endless animation once; draw() then sizes and
 * colours them from the stored colours and progress, so a setter needs only to store its value and
 * mark the view.
 */
#include "GradientHorizontalProgressBar.h"

#include <vector>

#include "uikit/BasicAnimation.h"
#include "uikit/BezierPath.h"

namespace velquor {

GradientHorizontalProgressBar::GradientHorizontalProgressBar(ui::Rect frame) : View(frame) {
  setupLayers();
  startFlowAnimation();
}

void GradientHorizontalProgressBar::setColor(ui::Color color) {
  color_ = color;
  setNeedsDisplay();
}

void GradientHorizontalProgressBar::setGradientColor(ui::Color color) {
  gradientColor_ = color;
  setNeedsDisplay();
}

void GradientHorizontalProgressBar::setupLayers() {
  layer()->addSublayer(gradientLayer);
  gradientLayer->setMask(progressLayer);
  gradientLayer->locations = {0.35, 0.5, 0.65};
  gradientLayer->startPoint = {0, 0.5};
}

// All movement is this layer animation; drawing happens only when the bar is marked.
void GradientHorizontalProgressBar::startFlowAnimation() {
  auto flow = std::make_shared<ui::BasicAnimation>("locations");
  // The three stops start at or left of the near edge and finish at or right of the far one, so
  // both ends of a cycle show plain color_ and the repeat has no visible jump.
  flow->fromValue = std::vector<double>{-0.3, -0.15, 0.0};
  flow->toValue = std::vector<double>{1.0, 1.15, 1.3};
  flow->duration = 3;
  flow->repeatCount = ui::BasicAnimation::infinity;
  flow->isRemovedOnCompletion = false;
  gradientLayer->addAnimation(flow, "flowAnimation");
}

void GradientHorizontalProgressBar::draw(ui::Rect rect) {
  const double width = rect.width();
  const double height = rect.height();
  backgroundMask->path = ui::BezierPath::roundedRect(rect, height * 0.25);
  layer()->setMask(backgroundMask);
  progressLayer->setFrame({0, 0, width * progress, height});
  // A mask counts by its alpha, so black just stands for opaque here.
  progressLayer->backgroundColor = ui::Color::black();
  gradientLayer->setFrame(rect);
  gradientLayer->colors = {color_, gradientColor_, color_};
  // Ends the gradient where the mask ends: at progress 0.5 on a bar 200 wide, both stop at 100.
  gradientLayer->endPoint = {progress, 0.5};
}

}  // namespace velquor

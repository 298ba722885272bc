/*
 * Tests the styled views mostly as bare objects, reading the layer behind each view to see what a
 * property or a drawing pass left there. One template runs the same border checks on four view
 * classes. The text field needs a device and a window because its style changes on joining one,
 * and the gradient view needs a superview because it takes its width from there.
 */
#include <gtest/gtest.h>

#include "components/StyledViews.h"
#include "testing/TestDevice.h"
#include "uikit/GradientLayer.h"
#include "uikit/Window.h"

using velquor::CustomButton;
using velquor::CustomImageView;
using velquor::CustomText;
using velquor::CustomView;
using velquor::GradientView;

namespace {

// The layer keeps its own defaults until a property is assigned; then it follows the property.
template <typename V>
void checkWriteThrough() {
  auto view = std::make_shared<V>();
  // Taken before any assignment, because the layer's default colour need not equal the clear
  // colour the view reports.
  const ui::Color untouchedBorder = view->layer()->borderColor;
  EXPECT_EQ(view->borderColor(), ui::Color::clear());
  EXPECT_EQ(view->borderWidth(), 0);
  EXPECT_EQ(view->cornerRadius(), 0);
  EXPECT_EQ(view->layer()->borderColor, untouchedBorder);
  EXPECT_EQ(view->layer()->cornerRadius, 0);
  EXPECT_FALSE(view->layer()->masksToBounds);

  // Setting the radius must also switch on masking, or the content would stick out past the
  // rounded corners.
  view->setCornerRadius(9);
  EXPECT_EQ(view->layer()->cornerRadius, 9);
  EXPECT_TRUE(view->layer()->masksToBounds);
  view->setBorderColor(ui::Color::rgb(0.298, 0.690, 0.314));
  view->setBorderWidth(1.5);
  EXPECT_EQ(view->layer()->borderColor, ui::Color::rgb(0.298, 0.690, 0.314));
  EXPECT_EQ(view->layer()->borderWidth, 1.5);

  view->setBorderWidth(0);  // the border goes, the colour stays
  EXPECT_EQ(view->layer()->borderWidth, 0);
  EXPECT_EQ(view->borderColor(), ui::Color::rgb(0.298, 0.690, 0.314));
}

// A failure inside the template names its line but not the view class, so look at the stack or run
// the classes one at a time.
TEST(StyledViewsTest, BorderPropertiesWriteThroughOnlyWhenAssigned) {
  checkWriteThrough<CustomView>();
  checkWriteThrough<CustomButton>();
  checkWriteThrough<CustomText>();
  checkWriteThrough<CustomImageView>();
}

TEST(StyledViewsTest, CustomTextTakesTheRoundedBorderWhenItJoinsAWindow) {
  vtest::TestDevice device;
  auto window = std::make_shared<ui::Window>();
  auto field = std::make_shared<CustomText>();
  field->borderStyle = ui::TextBorderStyle::line;
  auto holder = std::make_shared<ui::View>();
  holder->addSubview(field);
  EXPECT_EQ(field->borderStyle, ui::TextBorderStyle::line);  // no window yet
  // The field joins the window through its holder, not directly, so the change must also reach
  // views deeper in the added tree.
  window->addSubview(holder);
  EXPECT_EQ(field->borderStyle, ui::TextBorderStyle::roundedRect);
  // A third style, so that a reset to roundedRect on leaving would show.
  field->borderStyle = ui::TextBorderStyle::bezel;
  field->removeFromSuperview();  // leaving a window changes nothing
  EXPECT_EQ(field->borderStyle, ui::TextBorderStyle::bezel);
}

TEST(StyledViewsTest, GradientViewAddsOneSuperviewWideStripPerDrawingPass) {
  auto parent = std::make_shared<ui::View>(ui::Rect{0, 0, 320, 600});
  auto gradient = std::make_shared<GradientView>(ui::Rect{10, 20, 50, 50});
  gradient->startColor = ui::Color::white();
  gradient->endColor = ui::Color::black();
  gradient->draw(gradient->bounds());  // no superview: no width, no strip
  EXPECT_TRUE(gradient->layer()->sublayers().empty());

  parent->addSubview(gradient);
  gradient->draw(gradient->bounds());
  // A second pass adds a second strip instead of reusing the first, so the layer count grows with
  // each redraw.
  gradient->draw(gradient->bounds());
  const auto& strips = gradient->layer()->sublayers();
  ASSERT_EQ(strips.size(), 2u);
  for (const auto& layer : strips) {
    auto strip = std::dynamic_pointer_cast<ui::GradientLayer>(layer);
    ASSERT_TRUE(strip);
    // The width is the parent's 320 and not the view's own 50. The origin is 0, 0 because the
    // strip lies in the view's own coordinates, not at 10, 20.
    EXPECT_EQ(strip->frame(), (ui::Rect{0, 0, 320, 8}));
    EXPECT_EQ(strip->colors, (std::vector<ui::Color>{ui::Color::white(), ui::Color::black()}));
    EXPECT_EQ(strip->startPoint, (ui::Point{0.5, 0}));
    EXPECT_EQ(strip->zPosition, 0);
  }
}

}  // namespace

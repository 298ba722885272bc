#pragma once

#include "uikit/Button.h"
#include "uikit/Color.h"
#include "uikit/ImageView.h"
#include "uikit/TextField.h"
#include "uikit/View.h"

namespace velquor {

// Border colour, border width and corner radius that interface files and code set on a view.
// Each keeps its own value and writes it through to the layer when assigned, never before.
template <typename Base>
class Bordered : public Base {
 public:
  using Base::Base;

  ui::Color borderColor() const { return borderColor_; }
  void setBorderColor(ui::Color color) {
    borderColor_ = color;
    this->layer()->borderColor = color.cgColor();
  }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) {
    borderWidth_ = width;
    this->layer()->borderWidth = width;
  }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) {
    cornerRadius_ = radius;
    this->layer()->cornerRadius = radius;
    this->layer()->masksToBounds = true;
  }

 private:
  ui::Color borderColor_ = ui::Color::clear();
  double borderWidth_ = 0;
  double cornerRadius_ = 0;
};

class CustomButton : public Bordered<ui::Button> {
 public:
  using Bordered::Bordered;
};

class CustomView : public Bordered<ui::View> {
 public:
  using Bordered::Bordered;
};

class CustomImageView : public Bordered<ui::ImageView> {
 public:
  using Bordered::Bordered;
};

// A text field that always takes the rounded-rectangle border once it is in a window.
class CustomText : public Bordered<ui::TextField> {
 public:
  using Bordered::Bordered;
  void didMoveToWindow() override;
};

// Paints a thin two-colour strip, 8 points high and as wide as its superview, at its top.
class GradientView : public ui::View {
 public:
  using ui::View::View;
  ui::Color startColor = ui::Color::clear();
  ui::Color endColor = ui::Color::clear();

  // Each drawing pass adds one more strip on top of the earlier ones.
  void draw(ui::Rect rect) override;
};

// The cards' soft shadow all round: no clipping, the colour given, no offset, opacity 0.5.
void applyCardShadow(ui::View& view, ui::Color color);

}  // namespace velquor

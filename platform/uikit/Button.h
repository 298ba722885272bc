#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "uikit/AttributedString.h"
#include "uikit/Control.h"
#include "uikit/Image.h"

namespace ui {

class Label;

enum class ButtonType { custom, system };

// A control with a title, a title colour, an image and a background image per state. A state
// without its own value shows the selected state's (when selected), else the normal state's.
class Button : public Control {
 public:
  explicit Button(Rect frame = {});
  explicit Button(ButtonType type);

  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, ControlState state = ControlState::normal);
  std::optional<std::string> title(ControlState state = ControlState::normal) const;
  std::optional<std::string> currentTitle() const { return title(state()); }

  void setAttributedTitle(std::optional<AttributedString> title,
                          ControlState state = ControlState::normal);
  std::optional<AttributedString> attributedTitle(ControlState state = ControlState::normal) const;

  void setTitleColor(std::optional<Color> color, ControlState state = ControlState::normal);
  // The colour set for the state, else the type's default.
  Color titleColor(ControlState state = ControlState::normal) const;
  Color currentTitleColor() const { return titleColor(state()); }

  void setImage(std::optional<Image> image, ControlState state = ControlState::normal);
  std::optional<Image> image(ControlState state = ControlState::normal) const;
  std::optional<Image> currentImage() const { return image(state()); }

  void setBackgroundImage(std::optional<Image> image, ControlState state = ControlState::normal);
  std::optional<Image> backgroundImage(ControlState state = ControlState::normal) const;

  // The label showing the current title; its font is the button's title font.
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  EdgeInsets contentEdgeInsets;
  EdgeInsets titleEdgeInsets;
  EdgeInsets imageEdgeInsets;

  void describeContent(std::vector<std::string>& fields) const override;

 protected:
  void stateDidChange() override;

 private:
  template <typename T>
  static std::optional<T> lookup(const std::map<std::uint32_t, T>& values, ControlState state);
  void refreshTitleLabel();

  ButtonType type_;
  std::map<std::uint32_t, std::string> titles_;
  std::map<std::uint32_t, AttributedString> attributedTitles_;
  std::map<std::uint32_t, Color> titleColors_;
  std::map<std::uint32_t, Image> images_;
  std::map<std::uint32_t, Image> backgroundImages_;
  std::shared_ptr<Label> titleLabel_;
};

}  // namespace ui

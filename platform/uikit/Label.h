#pragma once

#include <optional>
#include <string>

#include "uikit/AttributedString.h"
#include "uikit/View.h"

namespace ui {

enum class TextAlignment { left, center, right, justified, natural };

// A line or block of text. Plain text and attributed text replace each other, as in the toolkit:
// the plain text of an attributed text is its string.
class Label : public View {
 public:
  explicit Label(Rect frame = {});

  const std::optional<std::string>& text() const { return text_; }
  void setText(std::optional<std::string> text);
  // The attributed text set, or the plain text with the label's font and colour.
  std::optional<AttributedString> attributedText() const;
  void setAttributedText(std::optional<AttributedString> text);

  Color textColor() const { return textColor_; }
  void setTextColor(std::optional<Color> color) { textColor_ = color.value_or(Color::label()); }
  Font font() const { return font_; }
  void setFont(Font font) { font_ = std::move(font); }
  TextAlignment textAlignment = TextAlignment::natural;
  int numberOfLines = 1;
  bool adjustsFontSizeToFitWidth = false;
  double minimumScaleFactor = 0;

  void describeContent(std::vector<std::string>& fields) const override;

 private:
  std::optional<std::string> text_;
  std::optional<AttributedString> attributed_;
  Color textColor_ = Color::label();
  Font font_ = Font::systemFont(17);
};

}  // namespace ui

/*
 * Keeps plain and attributed text in step, so that `text()` can be read whichever of the two was
 * set.
 */
#include "uikit/Label.h"

#include "foundation/TextForm.h"

namespace ui {

Label::Label(Rect frame) : View(frame) {
  setUserInteractionEnabled(false);
}

void Label::setText(std::optional<std::string> text) {
  text_ = std::move(text);
  attributed_.reset();
}

std::optional<AttributedString> Label::attributedText() const {
  if (attributed_) return attributed_;
  if (!text_) return std::nullopt;
  // Built on each call and not stored, so later font or colour changes show in the next result.
  return AttributedString(*text_, font_, textColor_);
}

// Setting nothing clears the plain text as well.
void Label::setAttributedText(std::optional<AttributedString> text) {
  attributed_ = std::move(text);
  if (attributed_) {
    text_ = attributed_->string();
  } else {
    text_.reset();
  }
}

void Label::describeContent(std::vector<std::string>& fields) const {
  if (text_) fields.push_back("text=" + foundation::text::quoted(*text_));
  fields.push_back("textColor=" + textColor_.hex());
  View::describeContent(fields);
}

}  // namespace ui

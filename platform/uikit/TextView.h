/*
 * Declares scrollable editable text and the delegate that can veto or follow its editing. The text
 * lives in one EditableText; user edits reach it through replaceText and the delegate, while
 * setText swaps it directly. Whether a session is running is held in one flag that the editing and
 * first-responder queries both read.
 */
#pragma once

#include <memory>
#include <string>

#include "uikit/EditableText.h"
#include "uikit/Font.h"
#include "uikit/Label.h"
#include "uikit/ScrollView.h"
#include "uikit/TextField.h"

namespace ui {

class TextView;

class TextViewDelegate {
 public:
  virtual ~TextViewDelegate() = default;
  // The questions default to yes and the notices to nothing, so a delegate overrides just the
  // steps it cares about.
  virtual bool textViewShouldBeginEditing(TextView& view) { return true; }
  virtual void textViewDidBeginEditing(TextView& view) {}
  virtual bool textViewShouldEndEditing(TextView& view) { return true; }
  virtual void textViewDidEndEditing(TextView& view) {}
  // `range` counts UTF-16 units of the current text.
  virtual bool textViewShouldChangeText(TextView& view, TextRange range, const std::string& text) {
    return true;
  }
  virtual void textViewDidChange(TextView& view) {}
};

// Scrollable, multi-line editable text.
class TextView : public ScrollView {
 public:
  explicit TextView(Rect frame = {});

  const std::string& text() const { return text_.str(); }
  // Neither asks nor tells the delegate, so a delegate may call it from textViewDidChange without
  // starting a loop.
  void setText(std::string text) { text_ = EditableText(std::move(text)); }
  // The text's length in the UTF-16 units that edit ranges count.
  std::size_t textLength() const { return text_.utf16Length(); }
  Color textColor() const { return textColor_; }
  // Passing nullopt goes back to the standard label colour.
  void setTextColor(std::optional<Color> color) { textColor_ = color.value_or(Color::label()); }
  Font font = Font::systemFont(12);
  TextAlignment textAlignment = TextAlignment::natural;
  ReturnKeyType returnKeyType = ReturnKeyType::defaultKey;
  bool isEditable = true;
  bool isSelectable = true;

  // Null once the delegate has been destroyed, since the view does not keep it alive; test the
  // result before each use.
  std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextViewDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isEditing() const { return editing_; }
  bool canBecomeFirstResponder() const override { return isEditable; }
  bool isFirstResponder() const override { return editing_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void forceResignFirstResponder() override;

  // A user's edit: asks the delegate, applies it, then tells it the text changed.
  bool replaceText(TextRange range, const std::string& text);
  bool insertText(const std::string& text);

  void describeContent(std::vector<std::string>& fields) const override;

 private:
  void finishEditing();

  EditableText text_;
  Color textColor_ = Color::label();
  std::weak_ptr<TextViewDelegate> delegate_;
  // Turns true after the keyboard has been taken and false at the start of finishEditing.
  bool editing_ = false;
};

}  // namespace ui

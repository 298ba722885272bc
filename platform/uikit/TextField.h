#pragma once

#include <memory>
#include <optional>
#include <string>

#include "uikit/Control.h"
#include "uikit/EditableText.h"
#include "uikit/Font.h"
#include "uikit/Label.h"

namespace ui {

class TextField;

enum class TextBorderStyle { none, line, bezel, roundedRect };
enum class ReturnKeyType { defaultKey, go, next, search, send, done, continueKey };
enum class KeyboardType {
  defaultType,
  asciiCapable,
  numbersAndPunctuation,
  url,
  numberPad,
  phonePad,
  emailAddress,
  decimalPad,
};

// What a text field asks and tells its delegate while the user edits it.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField& field) { return true; }
  virtual void textFieldDidBeginEditing(TextField& field) {}
  virtual bool textFieldShouldEndEditing(TextField& field) { return true; }
  virtual void textFieldDidEndEditing(TextField& field) {}
  // `range` counts UTF-16 units of the current text.
  virtual bool textFieldShouldChangeCharacters(TextField& field, TextRange range,
                                               const std::string& replacement) {
    return true;
  }
  virtual bool textFieldShouldClear(TextField& field) { return true; }
  virtual bool textFieldShouldReturn(TextField& field) { return true; }
};

// One line of editable text. Editing follows the user: become first responder, each change asked
// of the delegate then applied with an editing-changed event, return, end editing.
class TextField : public Control {
 public:
  static constexpr const char* textDidChangeNotification = "UITextFieldTextDidChangeNotification";

  explicit TextField(Rect frame = {});

  const std::string& text() const { return text_.str(); }
  // Set by code: no delegate question and no event, as in the toolkit.
  void setText(std::optional<std::string> text) { text_ = EditableText(text.value_or("")); }
  // The text's length in the UTF-16 units that edit ranges count.
  std::size_t textLength() const { return text_.utf16Length(); }
  std::optional<std::string> placeholder;
  Color textColor() const { return textColor_; }
  void setTextColor(std::optional<Color> color) { textColor_ = color.value_or(Color::label()); }
  Font font = Font::systemFont(17);
  TextAlignment textAlignment = TextAlignment::natural;
  TextBorderStyle borderStyle = TextBorderStyle::none;
  ReturnKeyType returnKeyType = ReturnKeyType::defaultKey;
  KeyboardType keyboardType = KeyboardType::defaultType;
  bool isSecureTextEntry = false;

  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isEditing() const { return editing_; }
  bool canBecomeFirstResponder() const override { return true; }
  bool isFirstResponder() const override { return editing_; }
  // Needs a window, an enabled field and the delegate's consent; sends did-begin.
  bool becomeFirstResponder() override;
  // Asks the delegate; sends did-end.
  bool resignFirstResponder() override;
  // Ends editing without asking the delegate.
  void forceResignFirstResponder() override;

  // A user's edit at `range`: asks the delegate, then applies it and sends editing-changed.
  // Returns whether the text changed hands over (false when refused or the range is invalid).
  bool replaceCharacters(TextRange range, const std::string& replacement);
  // Typing one character at the end of the text.
  bool insertText(const std::string& text);
  // The return key: asks the delegate, then sends editing-did-end-on-exit, which ends editing
  // when something listens to it.
  void pressReturn();

  void describeContent(std::vector<std::string>& fields) const override;

 private:
  void finishEditing();

  EditableText text_;
  Color textColor_ = Color::label();
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
};

}  // namespace ui

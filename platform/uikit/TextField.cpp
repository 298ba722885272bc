/*
 * Runs a text field's editing session and its text changes. The delegate can refuse starting,
 * ending, changing or returning; once a step goes ahead, the delegate or the control's actions
 * hear of it. Both ways of resigning meet in one finishing method, and inserted text goes through
 * the same replacement path as other edits.
 */
#include "uikit/TextField.h"

#include "foundation/NotificationCenter.h"
#include "foundation/TextForm.h"
#include "uikit/Keyboard.h"

namespace ui {

TextField::TextField(Rect frame) : Control(frame) {}

bool TextField::becomeFirstResponder() {
  if (editing_) return true;
  if (!window() || !isEnabled()) return false;
  auto keep = shared();
  if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(*this)) return false;
  if (!Keyboard::take(*this)) return false;
  // Set before the callbacks, so asking again from inside one returns true at once instead of
  // starting a second session.
  editing_ = true;
  if (auto d = delegate()) d->textFieldDidBeginEditing(*this);
  sendActions(ControlEvents::editingDidBegin);
  Keyboard::show();
  return true;
}

bool TextField::resignFirstResponder() {
  if (!editing_) return true;
  if (auto d = delegate(); d && !d->textFieldShouldEndEditing(*this)) return false;
  finishEditing();
  return true;
}

// Ends editing without asking the delegate, so it can't be refused.
void TextField::forceResignFirstResponder() {
  if (editing_) finishEditing();
}

void TextField::finishEditing() {
  auto keep = shared();
  // Cleared first, so a callback that resigns again finds nothing to finish.
  editing_ = false;
  Keyboard::release(*this);
  if (auto d = delegate()) d->textFieldDidEndEditing(*this);
  sendActions(ControlEvents::editingDidEnd);
  Keyboard::hide();
}

bool TextField::replaceCharacters(TextRange range, const std::string& replacement) {
  auto keep = shared();
  if (auto d = delegate(); d && !d->textFieldShouldChangeCharacters(*this, range, replacement))
    return false;
  if (!text_.replace(range, replacement)) return false;
  sendActions(ControlEvents::editingChanged);
  foundation::NotificationCenter::defaultCenter().post(textDidChangeNotification, this);
  return true;
}

bool TextField::insertText(const std::string& text) {
  // An empty range at the end makes this an append. Positions count UTF-16 units, so most emoji
  // take two or more.
  return replaceCharacters({text_.utf16Length(), 0}, text);
}

void TextField::pressReturn() {
  auto keep = shared();
  if (auto d = delegate(); d && !d->textFieldShouldReturn(*this)) return;
  // Read before sending, since an action may change the registered targets. Without a listener,
  // return leaves the field editing.
  const bool listened = hasActions(ControlEvents::editingDidEndOnExit);
  sendActions(ControlEvents::editingDidEndOnExit);
  if (listened) resignFirstResponder();
}

void TextField::describeContent(std::vector<std::string>& fields) const {
  // Secure text is masked with one star per byte, so its length still shows.
  fields.push_back("text=" + foundation::text::quoted(
                                 isSecureTextEntry ? std::string(text().size(), '*') : text()));
  if (text().empty() && placeholder)
    fields.push_back("placeholder=" + foundation::text::quoted(*placeholder));
  fields.push_back("textColor=" + textColor_.hex());
  if (editing_) fields.push_back("editing");
  Control::describeContent(fields);
}

}  // namespace ui

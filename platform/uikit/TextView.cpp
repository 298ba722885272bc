/*
 * Runs an editing session on multi-line text: it takes the keyboard, applies the user's edits and
 * gives the keyboard back, asking the delegate before a step and telling it after. Both ways of
 * resigning end in finishEditing, and insertText goes through replaceText, so no path has its own
 * copy of the rules.
 */
#include "uikit/TextView.h"

#include "foundation/TextForm.h"
#include "uikit/Keyboard.h"

namespace ui {

TextView::TextView(Rect frame) : ScrollView(frame) {}

bool TextView::becomeFirstResponder() {
  if (editing_) return true;
  if (!window() || !isEditable) return false;
  // Delegate code may drop the last outside owner of this view, so a reference is held until the
  // call returns.
  auto keep = shared();
  if (auto d = delegate(); d && !d->textViewShouldBeginEditing(*this)) return false;
  if (!Keyboard::take(*this)) return false;
  editing_ = true;
  if (auto d = delegate()) d->textViewDidBeginEditing(*this);
  Keyboard::show();
  return true;
}

bool TextView::resignFirstResponder() {
  if (!editing_) return true;
  if (auto d = delegate(); d && !d->textViewShouldEndEditing(*this)) return false;
  finishEditing();
  return true;
}

void TextView::forceResignFirstResponder() {
  if (editing_) finishEditing();
}

void TextView::finishEditing() {
  auto keep = shared();
  // Cleared before the delegate hears of it: a resign made from textViewDidEndEditing finds
  // nothing left to end.
  editing_ = false;
  Keyboard::release(*this);
  if (auto d = delegate()) d->textViewDidEndEditing(*this);
  Keyboard::hide();
}

bool TextView::replaceText(TextRange range, const std::string& text) {
  auto keep = shared();
  if (auto d = delegate(); d && !d->textViewShouldChangeText(*this, range, text)) return false;
  if (!text_.replace(range, text)) return false;
  if (auto d = delegate()) d->textViewDidChange(*this);
  return true;
}

bool TextView::insertText(const std::string& text) {
  // An empty range at the end makes this an append; after "a" plus one emoji the location is 3.
  return replaceText({text_.utf16Length(), 0}, text);
}

void TextView::describeContent(std::vector<std::string>& fields) const {
  fields.push_back("text=" + foundation::text::quoted(text()));
  fields.push_back("textColor=" + textColor_.hex());
  if (editing_) fields.push_back("editing");
  View::describeContent(fields);
}

}  // namespace ui

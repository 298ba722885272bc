/*
 * Stores a button's titles, colours and images in maps keyed by control state and resolves them
 * through one shared fallback lookup. Changes to titles, colours or the control's state push the
 * resolved title into the label, while images are looked up only when asked for and need no
 * refresh.
 */
#include "uikit/Button.h"

#include "foundation/TextForm.h"
#include "uikit/Label.h"

namespace ui {

namespace {
std::uint32_t key(ControlState s) {
  return static_cast<std::uint32_t>(s);
}

// An absent value removes the state's entry instead of storing an empty one, so the lookup falls
// back again for that state.
template <typename T>
void store(std::map<std::uint32_t, T>& values, std::optional<T> value, ControlState state) {
  if (value) {
    values[key(state)] = std::move(*value);
  } else {
    values.erase(key(state));
  }
}
}  // namespace

Button::Button(Rect frame) : Control(frame), type_(ButtonType::custom) {
  titleLabel_ = std::make_shared<Label>();
  // The label must exist before this call, which writes to it unconditionally.
  refreshTitleLabel();
}

Button::Button(ButtonType type) : Button(Rect{}) {
  type_ = type;
  // The delegated constructor filled the label as a custom button; the default title colour
  // depends on the type, so it is worked out again.
  refreshTitleLabel();
}

// Tries the exact state, then selected if the state includes it, then normal. With values for
// normal and selected, selected plus highlighted gives the selected value, while highlighted alone
// gives the normal one.
template <typename T>
std::optional<T> Button::lookup(const std::map<std::uint32_t, T>& values, ControlState state) {
  if (auto it = values.find(key(state)); it != values.end()) return it->second;
  if (contains(state, ControlState::selected)) {
    if (auto it = values.find(key(ControlState::selected)); it != values.end()) return it->second;
  }
  if (auto it = values.find(key(ControlState::normal)); it != values.end()) return it->second;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  store(titles_, std::move(title), state);
  refreshTitleLabel();
}

std::optional<std::string> Button::title(ControlState state) const {
  // An attributed title found by fallback still wins: one set for normal hides a plain title set
  // for the exact state asked.
  if (auto attributed = lookup(attributedTitles_, state)) return attributed->string();
  return lookup(titles_, state);
}

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
  store(attributedTitles_, std::move(title), state);
  refreshTitleLabel();
}

std::optional<AttributedString> Button::attributedTitle(ControlState state) const {
  return lookup(attributedTitles_, state);
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
  store(titleColors_, color, state);
  refreshTitleLabel();
}

Color Button::titleColor(ControlState state) const {
  // A colour set for normal reaches here for other states too, so the disabled grey and the tint
  // apply only when the lookup finds nothing.
  if (auto color = lookup(titleColors_, state)) return *color;
  if (type_ == ButtonType::custom) return Color::white();
  if (contains(state, ControlState::disabled)) return Color::white(0.5, 0.35);
  return tintColor();
}

void Button::setImage(std::optional<Image> image, ControlState state) {
  store(images_, std::move(image), state);
}

std::optional<Image> Button::image(ControlState state) const {
  return lookup(images_, state);
}

void Button::setBackgroundImage(std::optional<Image> image, ControlState state) {
  store(backgroundImages_, std::move(image), state);
}

std::optional<Image> Button::backgroundImage(ControlState state) const {
  return lookup(backgroundImages_, state);
}

void Button::stateDidChange() {
  refreshTitleLabel();
}

void Button::refreshTitleLabel() {
  // Uses the same precedence as title(), so the label and currentTitle() agree on the text.
  if (auto attributed = attributedTitle(state())) {
    titleLabel_->setAttributedText(attributed);
  } else {
    titleLabel_->setText(currentTitle());
  }
  titleLabel_->setTextColor(currentTitleColor());
}

void Button::describeContent(std::vector<std::string>& fields) const {
  if (auto t = currentTitle()) fields.push_back("title=" + foundation::text::quoted(*t));
  // The colour is reported only with a title, since it has nothing to colour otherwise.
  if (currentTitle()) fields.push_back("titleColor=" + currentTitleColor().hex());
  if (auto i = currentImage()) fields.push_back("image=" + i->name);
  if (auto i = backgroundImage(state())) fields.push_back("backgroundImage=" + i->name);
  Control::describeContent(fields);
}

}  // namespace ui

/*
 * Keeps one shared record of whether the keyboard is up, and announces changes to it as
 * notifications. Moving the first responder (`take`, `release`) is separate from showing and
 * hiding, which the callers request themselves. The two meet in the hand-over flag, which `take`
 * raises and `hide` obeys.
 */
#include "uikit/Keyboard.h"

#include "foundation/AppProcess.h"
#include "uikit/Screen.h"
#include "uikit/View.h"
#include "uikit/Window.h"

namespace ui {

namespace {
struct KeyboardState {
  bool visible = false;
  // Set while one input hands over to another, so the keyboard stays up.
  bool handingOver = false;
};
KeyboardState& state() {
  return foundation::processShared<KeyboardState>();
}
bool& visible() {
  return state().visible;
}
bool& handingOver() {
  return state().handingOver;
}
}  // namespace

Rect Keyboard::frame() {
  const Rect screen = Screen::main().bounds();
  // The height goes by screen height: 812 and up gives 336, 667 and up gives 260, less gives 216.
  // A 667-high screen thus has its keyboard at y = 407.
  const double height = screen.height() >= 812 ? 336 : (screen.height() >= 667 ? 260 : 216);
  return {0, screen.height() - height, screen.width(), height};
}

bool Keyboard::isVisible() {
  return visible();
}

// Reads back the dictionary that `post` writes, so the key names must match; if the frame or one
// of its four numbers is missing, the result is absent.
std::optional<Rect> Keyboard::endFrame(const foundation::Notification& notification) {
  const auto* frame = [&]() -> const foundation::PlistValue* {
    auto it = notification.userInfo.find(frameEndUserInfoKey);
    return it == notification.userInfo.end() ? nullptr : &it->second;
  }();
  if (!frame) return std::nullopt;
  auto number = [&](const char* key) -> std::optional<double> {
    const auto* v = frame->find(key);
    return v ? v->asDouble() : std::nullopt;
  };
  auto x = number("x"), y = number("y"), w = number("width"), h = number("height");
  if (!x || !y || !w || !h) return std::nullopt;
  return Rect(*x, *y, *w, *h);
}

void Keyboard::post(const char* name, Rect end) {
  foundation::PlistValue::Dictionary frame{
      {"x", end.minX()}, {"y", end.minY()}, {"width", end.width()}, {"height", end.height()}};
  foundation::NotificationCenter::defaultCenter().post(name, nullptr,
                                                       {{frameEndUserInfoKey, frame},
                                                        {animationDurationUserInfoKey, 0.25},
                                                        {animationCurveUserInfoKey, 7}});
}

bool Keyboard::take(View& input) {
  auto window = input.window();
  if (!window) return false;
  auto current = window->firstResponder();
  if (current.get() == &input) return true;
  if (current) {
    // A `hide` called while the old input resigns returns at once, so no hide notification goes
    // out between two inputs. The flag is lowered even when the old input refuses, or later hides
    // would be skipped too.
    handingOver() = true;
    const bool resigned = current->resignFirstResponder();
    handingOver() = false;
    if (!resigned) return false;
  }
  window->setFirstResponder(input.shared());
  return true;
}

void Keyboard::show() {
  if (visible()) return;
  // Set before posting, so that observers already see the new state.
  visible() = true;
  post(willShowNotification, frame());
}

void Keyboard::release(View& input) {
  if (auto window = input.window(); window && window->firstResponder().get() == &input)
    window->setFirstResponder(nullptr);
}

void Keyboard::hide() {
  if (handingOver() || !visible()) return;
  visible() = false;
  const Rect shown = frame();
  // The end frame keeps its size but starts at the screen's bottom edge: on an 812-high screen y
  // goes from 476 to 812.
  post(willHideNotification, {shown.minX(), shown.maxY(), shown.width(), shown.height()});
}

}  // namespace ui

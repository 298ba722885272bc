#pragma once

#include <optional>

#include "foundation/NotificationCenter.h"
#include "uikit/Geometry.h"

namespace ui {

class View;

// The on-screen keyboard: shown while a text input is the first responder. It posts the
// keyboard notifications with the end frame (a dictionary of x, y, width, height), the
// animation duration and curve.
class Keyboard {
 public:
  static constexpr const char* willShowNotification = "UIKeyboardWillShowNotification";
  static constexpr const char* willHideNotification = "UIKeyboardWillHideNotification";
  static constexpr const char* frameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
  static constexpr const char* animationDurationUserInfoKey =
      "UIKeyboardAnimationDurationUserInfoKey";
  static constexpr const char* animationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

  // Where the keyboard sits on the main screen when shown.
  static Rect frame();
  static bool isVisible();
  // The end frame a keyboard notification carries.
  static std::optional<Rect> endFrame(const foundation::Notification& notification);

  // First-responder changes of text inputs go through here: `take` makes the view the window's
  // first responder (the previous one resigns, and may refuse); `release` ends it. `show` and
  // `hide` follow them; hiding is skipped while one input hands over to the next.
  static bool take(View& input);
  static void release(View& input);
  static void show();
  static void hide();

 private:
  static void post(const char* name, Rect endFrame);
};

}  // namespace ui

#pragma once

namespace velquor {

// How the result screens hand control back to the main screen.
class AfterConnectionDelegate {
 public:
  virtual ~AfterConnectionDelegate() = default;
  // The screen has closed: the main screen shows its bottom bar again.
  virtual void popupDidClose() = 0;
  // Request a full-screen advertisement a little later.
  virtual void createAdWithDelay() = 0;
  // The screen is coming on: the main screen hides its bottom bar.
  virtual void hideTabBar() = 0;
};

}  // namespace velquor
